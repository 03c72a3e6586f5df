#include "platform/StandardOutput.h"

#include "platform/Win32_win.h"

#include <cerrno>
#include <cstdlib>

namespace k4::platform {

// A reader that went away is an error here: Windows has no SIGPIPE.
int WriteStandardOutput(std::string_view text)
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr)
        return EBADF;
    while (!text.empty()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
        if (!::WriteFile(output, text.data(), piece, &written, nullptr))
            return ErrorNumber(::GetLastError());
        if (written == 0)
            return ENOSPC;
        text.remove_prefix(written);
    }
    return 0;
}

namespace {

UINT originalCodePage = 0;

void RestoreCodePage()
{
    ::SetConsoleOutputCP(originalCodePage);
}

} // namespace

void UseUtf8Console()
{
    const UINT current = ::GetConsoleOutputCP();
    if (current == 0 || current == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8))
        return; // no console, or already UTF-8
    originalCodePage = current;
    std::atexit(RestoreCodePage);
}

bool IsTerminal(StandardStream stream)
{
    const HANDLE handle = ::GetStdHandle(stream == StandardStream::Input ? STD_INPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

} // namespace k4::platform
