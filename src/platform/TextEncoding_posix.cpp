// Without a code page setting of the system, the ANSI files are the Western
// European Windows ones.
#include "platform/TextEncoding.h"

namespace k4::platform {

std::string AnsiToUtf8(std::string_view ansi)
{
    return Windows1252ToUtf8(ansi);
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8)
{
    return Utf8ToWindows1252(utf8);
}

} // namespace k4::platform
