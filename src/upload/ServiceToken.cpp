#include "upload/ServiceToken.h"

#include "framework/QTXExceptions.h"
#include "model/K4ClientConfiguration.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/PrivateFile.h"

#include <cctype>
#include <cstddef>
#include <string_view>

namespace k4 {

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", hexadecimal digits in any case.
bool IsBracedGuid(std::string_view text)
{
    static constexpr std::string_view Shape = "{........-....-....-....-............}";
    if (text.size() != Shape.size())
        return false;
    for (std::size_t i = 0; i < Shape.size(); ++i) {
        const bool matches =
            Shape[i] == '.' ? std::isxdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == Shape[i];
        if (!matches)
            return false;
    }
    return true;
}

// A braced GUID on a line of its own, with room for blanks, a byte order mark
// and line ends; anything larger is no token file.
constexpr std::size_t MaxTokenFileSize = 256;

// Blanks and line ends only: a GUID followed by other bytes (NULs) is not one.
std::string_view TrimLine(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::optional<std::string> ParseServiceToken(std::string_view content)
{
    if (content.starts_with(Utf8ByteOrderMark))
        content.remove_prefix(Utf8ByteOrderMark.size());
    const std::string_view token = TrimLine(content);
    if (!IsBracedGuid(token))
        return std::nullopt;
    return std::string(token);
}

std::string ServiceTokenPath()
{
    std::string configured = platform::IniFile(K4ClientIniPath()).ReadString("Service", "TokenFile", "");
    if (!configured.empty())
        return configured;
    return FormatPath("%s\\%s", {K4ClientFolder(), "service.token"});
}

std::string ReadServiceToken()
{
    const std::string path = ServiceTokenPath();
    const std::optional<std::string> token = ParseServiceToken(platform::ReadPrivateFile(path, MaxTokenFileSize));
    if (!token)
        throw EQTXException("The service token file \"" + path + "\" does not hold a braced GUID");
    return *token;
}

} // namespace k4
