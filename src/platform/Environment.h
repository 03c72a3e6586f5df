#pragma once
#include <string>
#include <string_view>

namespace k4::platform {

// Value of an environment variable. A name matches exactly first, then without
// regard to case (Windows names are case-insensitive). Unset reads as empty.
std::string GetEnv(std::string_view name);

} // namespace k4::platform
