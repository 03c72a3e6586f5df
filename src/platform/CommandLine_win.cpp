#include "platform/CommandLine.h"

#include "platform/Win32_win.h"

#include <shellapi.h>

namespace k4::platform {

// CommandLineToArgvW splits as the C runtime does, so each argument is what
// argv would hold, only without the loss to the code page.
std::vector<std::string> ProgramArguments(int, char**)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(Narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

} // namespace k4::platform
