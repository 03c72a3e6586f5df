#pragma once
// Small facilities of the operating system.
#include "platform/DateTime.h"

#include <string>
#include <string_view>

namespace k4::platform {

// "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}" from the OS random source, upper case.
std::string NewGuid();

// Full path of the running executable.
std::string ProgramPath();

// The system's words for an error code it gave: errno here, a Windows error or
// socket (WSA) error code there, where the C library has no text for most.
std::string SystemErrorText(long code);

// Sets a file's modification time; EInOutError when it cannot be set.
void SetFileModified(std::string_view path, TDateTime when);

} // namespace k4::platform
