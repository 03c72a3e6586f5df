#include "platform/SystemDesktop.h"

#include "platform/Environment.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/StartProgram_win.h"

#include <shellapi.h>

namespace k4::platform {

namespace {

// An existing file or folder by its on-disk name; an address as it is.
std::wstring OpenTarget(std::string_view target)
{
    if (target.find("://") != std::string_view::npos)
        return Widen(target);
    return ResolvePath(target).wstring();
}

[[noreturn]] void CannotOpen(std::string_view target, const std::string& why)
{
    throw EInOutError("Cannot open \"" + std::string(target) + "\": " + why);
}

// The program named by K4_OPEN_COMMAND, with the target as its one argument;
// in a process group of its own, so that a Ctrl-C meant for us leaves it alone.
void OpenWith(const std::string& command, std::string_view target)
{
    std::string argument = Narrow(OpenTarget(target));
    if (argument.starts_with('-') || argument.starts_with('/'))
        argument.insert(0, ".\\"); // never taken for an option
    PROCESS_INFORMATION started{};
    const std::string failure = StartProgram(command, {argument}, CREATE_NEW_PROCESS_GROUP, started);
    if (!failure.empty())
        CannotOpen(target, "the program \"" + command + "\" could not be started (" + failure +
                               "). Set the environment variable K4_OPEN_COMMAND to the program that opens files, "
                               "or leave it empty for the program Windows opens them with.");
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
}

} // namespace

void SystemDesktop::Open(std::string_view target)
{
    const std::string command = GetEnv("K4_OPEN_COMMAND");
    if (!command.empty())
        return OpenWith(command, target);
    const std::wstring file = OpenTarget(target);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info))
        CannotOpen(target, "Windows has no program to open it with (" + LastErrorText() + ")");
}

} // namespace k4::platform
