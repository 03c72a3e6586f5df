#include "upload/service/AtomicOutput.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace k4 {

namespace {

constexpr uint64_t WritebackStep = 8 * 1024 * 1024;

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

AtomicOutput::AtomicOutput(const std::string& path)
    : path_(platform::ResolvePath(path).string()), temporary_(path_ + ".XXXXXX"), fd_(-1)
{
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0)
        Fail("Cannot create");
}

AtomicOutput::~AtomicOutput()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.c_str());
    }
}

void AtomicOutput::Write(const unsigned char* data, std::size_t size)
{
    if (const int error = WriteAll(fd_, data, size); error != 0) {
        errno = error;
        Fail("Cannot write");
    }
    written_ += size;
    // Start the disk on what is written so far, so that the flush at the end
    // finds little left to wait for.
    if (written_ - started_ >= WritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                          SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
}

void AtomicOutput::Commit()
{
    if (::fdatasync(fd_) != 0)
        Fail("Cannot write");
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary_.c_str());
        errno = error;
        Fail("Cannot write");
    }
}

void AtomicOutput::Fail(const char* what)
{
    throw EInOutError(Format("%s %s: %s", {what, path_, std::strerror(errno)}));
}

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
