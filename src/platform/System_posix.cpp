#include "platform/System.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>

namespace k4::platform {

namespace {

void RandomBytes(uint8_t* buffer, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::getrandom(buffer, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EInOutError("No random data: " + std::generic_category().message(errno));
        buffer += got;
        size -= static_cast<std::size_t>(got);
    }
}

} // namespace

std::string NewGuid()
{
    uint8_t b[16];
    RandomBytes(b, sizeof b);
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40); // version 4: random
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80); // the RFC 4122 variant
    char text[39];
    std::snprintf(text, sizeof text,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

std::string ProgramPath()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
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
    const std::time_t seconds = std::mktime(&local);
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, parts.Millisecond * 1000000L}};
    if (::utimensat(AT_FDCWD, ResolvePath(path).c_str(), times, 0) != 0)
        throw EInOutError("Cannot set the time of \"" + std::string(path) + "\". " +
                          std::generic_category().message(errno));
}

} // namespace k4::platform
