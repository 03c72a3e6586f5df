#include "platform/System.h"

#include "platform/Exceptions.h"
#include "platform/SystemPrimitives.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

namespace k4::platform {

std::string NewGuid()
{
    uint8_t b[16];
    RandomBytes(b, sizeof b);
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40); // version 4: random
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80); // the RFC 4122 variant
    char text[39];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

TDateTime LocalDateTimeOf(int64_t unixSeconds)
{
    const std::tm local = LocalTime(static_cast<std::time_t>(unixSeconds));
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

void SetFileModified(std::string_view path, TDateTime when)
{
    const DateTimeParts parts = DecodeDateTime(when);
    std::tm local{};
    local.tm_year = parts.Year - 1900;
    local.tm_mon = parts.Month - 1;
    local.tm_mday = parts.Day;
    local.tm_hour = parts.Hour;
    local.tm_min = parts.Minute;
    local.tm_sec = parts.Second;
    local.tm_isdst = -1; // let the time zone rules decide
    const std::string failure = SetModifiedTime(path, std::mktime(&local), parts.Millisecond);
    if (!failure.empty())
        throw EInOutError("Cannot set the time of \"" + std::string(path) + "\". " + failure);
}

} // namespace k4::platform
