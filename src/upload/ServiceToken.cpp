#include "upload/ServiceToken.h"

#include "framework/QTXExceptions.h"
#include "model/K4ClientConfiguration.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <cctype>
#include <filesystem>

namespace k4 {

namespace {

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool IsBracedGuid(const std::string& text)
{
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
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
    const std::filesystem::path onDisk = platform::ResolvePath(path);
    std::error_code error;
    const auto mode = std::filesystem::status(onDisk, error).permissions();
    if (error || !std::filesystem::is_regular_file(onDisk, error))
        throw EFOpenError(Format("Service token file not found [%s]", {path}));
    using std::filesystem::perms;
    if ((mode & (perms::group_all | perms::others_all)) != perms::none)
        throw EQTXException(Format("Service token file %s may be read by others: allow its owner only", {path}));
    const std::string token = Trimmed(platform::ReadWholeFile(onDisk.string()));
    if (!IsBracedGuid(token))
        throw EQTXException(Format("Service token file %s holds no braced GUID", {path}));
    return token;
}

} // namespace k4
