#include "upload/ServiceToken.h"

#include "framework/QTXExceptions.h"
#include "model/K4ClientConfiguration.h"
#include "platform/Convert.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/PrivateFile.h"

#include <cctype>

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

} // namespace

std::string ServiceTokenPath()
{
    const std::string configured = platform::IniFile(K4ClientIniPath()).ReadString("Service", "TokenFile", "");
    if (!configured.empty())
        return configured;
    return FormatPath("%s\\%s", {K4ClientFolder(), "service.token"});
}

std::string ReadServiceToken()
{
    const std::string path = ServiceTokenPath();
    std::string token = platform::Trim(platform::ReadPrivateFile(path));
    if (!IsBracedGuid(token))
        throw EQTXException("The service token file \"" + path + "\" does not hold a braced GUID");
    return token;
}

} // namespace k4
