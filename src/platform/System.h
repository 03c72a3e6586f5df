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

// Sets a file's modification time; EInOutError when it cannot be set.
void SetFileModified(std::string_view path, TDateTime when);
// A moment in seconds since 1970 (UTC) as local time.
TDateTime LocalDateTimeOf(int64_t unixSeconds);

} // namespace k4::platform
