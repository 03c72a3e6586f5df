#include "platform/ScratchFile.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/PositionedRead_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace k4::platform {

ScratchFile::ScratchFile(std::string_view folder) : folder_(folder)
{
    const std::string resolved = ResolvePath(folder).string();
    fd_ = ::open(resolved.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = resolved + "/.k4scratch-XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0)
            ::unlink(name.c_str());
    }
    if (fd_ < 0)
        Fail("Cannot make a temporary file in \"" + folder_ + "\". ");
}

ScratchFile::~ScratchFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void ScratchFile::Fail(const std::string& what) const
{
    throw EInOutError(what + std::generic_category().message(errno));
}

void ScratchFile::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), size_);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            Fail("Cannot write a temporary file in \"" + folder_ + "\". ");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
        size_ += written;
    }
}

std::size_t ScratchFile::ReadAt(int64_t offset, char* buffer, std::size_t size) const
{
    const int64_t got = ReadFullyAt(fd_, offset, buffer, size);
    if (got < 0)
        Fail("Cannot read a temporary file in \"" + folder_ + "\". ");
    return static_cast<std::size_t>(got);
}

} // namespace k4::platform
