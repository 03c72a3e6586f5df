#include "upload/service/NewFile.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace k4 {

namespace {

// 0 when every byte went, otherwise the error number.
int WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

} // namespace

void WriteNewFile(const std::string& path, std::string_view content, unsigned mode)
{
    const std::string onDisk = platform::ResolvePath(path).string();
    const int fd = ::open(onDisk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw EInOutError(Format("Cannot create %s: %s", {path, std::strerror(errno)}));
    if (const int error = WriteAll(fd, reinterpret_cast<const unsigned char*>(content.data()), content.size());
        error != 0) {
        ::close(fd);
        ::unlink(onDisk.c_str());
        throw EInOutError(Format("Cannot write %s: %s", {path, std::strerror(error)}));
    }
    ::close(fd);
}

} // namespace k4
