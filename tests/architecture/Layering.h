#pragma once
// The layers of src/: which folder may include which. A dependency only ever
// points down; subsystems do not include each other.
#include <filesystem>
#include <string>
#include <vector>

namespace k4::test {

// Every include of a file below root that its folder may not make, as
// "file:line: folder includes folder (path)"; a file in no known folder, or an
// include of a folder no one knows, is reported too, and so is a system header
// included outside the platform layer.
std::vector<std::string> LayeringViolations(const std::filesystem::path& root);

// Every system header a source file below root includes, as "file:line:
// includes a system header (name)", but for the files whose path below root
// begins with one of the exempt prefixes.
std::vector<std::string> SystemHeaderIncludes(const std::filesystem::path& root,
                                              const std::vector<std::string>& exempt);

} // namespace k4::test
