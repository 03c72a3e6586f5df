#pragma once
// A strict XML 1.0 parser's verdict (expat), since pugixml accepts what the
// support desk's tools refuse.
#include <string>
#include <string_view>

namespace k4::test {

// Empty when the text is a well-formed document; else expat's error and line.
std::string XmlWellFormednessError(std::string_view text);

} // namespace k4::test
