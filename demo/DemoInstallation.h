#pragma once
#include <string>

namespace k4::demo {

// Where the demo puts things, relative to its folder.
inline constexpr const char* ProgramFilesDir = "Program Files";
inline constexpr const char* WindowsDir = "Windows";
inline constexpr const char* TempDir = "Temp";
inline constexpr const char* SupportDir = "Program Files/DuvoroDuzo/Support";

// Creates the sample installation below folder (which may exist). Raises
// std::runtime_error when a file cannot be written.
void CreateDemoInstallation(const std::string& folder);

} // namespace k4::demo
