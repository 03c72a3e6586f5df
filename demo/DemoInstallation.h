#pragma once
#include <string>

namespace k4::demo {

// Where the demo puts things, relative to its folder.
inline constexpr const char* ProgramFilesDir = "Program Files";
inline constexpr const char* WindowsDir = "Windows";
inline constexpr const char* TempDir = "Temp";
inline constexpr const char* SupportDir = "Program Files/DuvoroDuzo/Support";

// Where the demo rules send their files unless a running service is named.
inline constexpr const char* DefaultServiceUrl = "https://k4.example.org/upload";

// Creates the sample installation below folder (which may exist): the rules
// send to serviceUrl. Raises std::runtime_error when a file cannot be written.
void CreateDemoInstallation(const std::string& folder, const std::string& serviceUrl = DefaultServiceUrl);

} // namespace k4::demo
