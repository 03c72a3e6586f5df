// The ANSI code page is the system's own (GetACP).
#include "platform/TextEncoding.h"

#include "platform/Win32_win.h"

namespace k4::platform {

std::string AnsiToUtf8(std::string_view ansi)
{
    return Narrow(WidenFrom(CP_ACP, ansi));
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8)
{
    if (::GetACP() == CP_UTF8)
        return std::string(utf8);
    const std::wstring wide = Widen(utf8);
    if (wide.empty())
        return std::string();
    const int length = static_cast<int>(wide.size());
    BOOL lost = FALSE;
    const int size =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, &lost);
    if (size <= 0 || lost)
        return std::nullopt;
    std::string ansi(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), length, ansi.data(), size, nullptr, nullptr);
    return ansi;
}

} // namespace k4::platform
