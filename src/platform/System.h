#pragma once
// Small facilities of the operating system.
#include "platform/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace k4::platform {

// "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}" from the OS random source, upper case.
std::string NewGuid();

// Full path of the running executable.
std::string ProgramPath();

// The operating system's name and version as it gives them ("Linux 6.1.0-18-amd64",
// "Windows 10.0.19045"); "" when it does not say.
std::string OperatingSystemVersion();

// The system's words for an error code it gave: errno here, a Windows error or
// socket (WSA) error code there, where the C library has no text for most.
std::string SystemErrorText(long code);

// Sets a file's modification time; EInOutError when it cannot be set.
void SetFileModified(std::string_view path, TDateTime when);
// A moment in seconds since 1970 (UTC) as local time.
TDateTime LocalDateTimeOf(int64_t unixSeconds);

} // namespace k4::platform
