#include "platform/System.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/SystemPrimitives.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <system_error>

namespace k4::platform {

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

std::string ProgramPath()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

std::string OperatingSystemVersion()
{
    struct utsname name {};
    if (::uname(&name) != 0)
        return {};
    return std::string(name.sysname) + " " + name.release + " (" + name.version + ", " + name.machine + ")";
}

std::string SystemErrorText(long code)
{
    return std::generic_category().message(static_cast<int>(code));
}

std::string SetModifiedTime(std::string_view path, std::time_t seconds, int milliseconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, milliseconds * 1000000L}};
    if (::utimensat(AT_FDCWD, ResolvePath(path).c_str(), times, 0) != 0)
        return std::generic_category().message(errno);
    return {};
}

std::tm LocalTime(std::time_t seconds)
{
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

} // namespace k4::platform
