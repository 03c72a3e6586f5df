#include "platform/ReadableFile.h"

#include "platform/Paths.h"
#include "platform/PositionedRead_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace k4::platform {

std::optional<ReadableFile> ReadableFile::Open(std::string_view path, std::string& reason)
{
    return OpenOnDisk(ResolvePath(path), reason);
}

std::optional<ReadableFile> ReadableFile::OpenOnDisk(const std::filesystem::path& onDisk, std::string& reason)
{
    // Not blocking on open, so that a pipe in the file's place is refused, not waited on.
    const int fd = ::open(onDisk.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        reason = "it is not a regular file";
        return std::nullopt;
    }
    return ReadableFile(fd);
}

ReadableFile::~ReadableFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

int64_t ReadableFile::Size(std::string& reason) const
{
    struct stat info {};
    if (::fstat(fd_, &info) == 0)
        return info.st_size;
    reason = std::strerror(errno);
    return -1;
}

int64_t ReadableFile::ReadAt(int64_t offset, char* buffer, std::size_t size, std::string& reason) const
{
    const int64_t got = ReadFullyAt(fd_, offset, buffer, size);
    if (got < 0)
        reason = std::strerror(errno);
    return got;
}

int64_t ReadableFile::Read(char* buffer, std::size_t size, std::string& reason)
{
    const int64_t got = ReadFully(size, [&](std::size_t done) { return ::read(fd_, buffer + done, size - done); });
    if (got < 0)
        reason = std::strerror(errno);
    return got;
}

} // namespace k4::platform
