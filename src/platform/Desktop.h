#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace k4::platform {

// Opens files, folders and addresses with the desktop's program, without
// waiting for it. Tests install a recorder.
class IDesktop {
public:
    virtual ~IDesktop() = default;
    virtual void Open(std::string_view target) = 0;
};

// The process-wide opener: starts the program named by the environment variable
// K4_OPEN_COMMAND (default "xdg-open"; on Windows, when it is unset, the
// program Windows opens the target with) with the target as its one argument,
// by argument vector, never a shell; not waited for. When the program cannot be
// started at all, raises EInOutError naming the target and K4_OPEN_COMMAND;
// when it starts but ends in failure (no program for the kind of file), the
// open failure handler is told later.
IDesktop& Desktop();
void SetDesktop(IDesktop* desktop); // nullptr restores the default; not owned

// Told, on the opener's own thread, what could not be opened and why. Setting
// an empty one returns only once no call of the old one is running.
using OpenFailureHandler = std::function<void(const std::string& text)>;
void SetOpenFailureHandler(OpenFailureHandler handler);
void ReportOpenFailure(const std::string& text);

} // namespace k4::platform
