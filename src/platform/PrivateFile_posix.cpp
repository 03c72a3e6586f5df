#include "platform/PrivateFile.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace k4::platform {

namespace {

[[noreturn]] void Refuse(std::string_view path, const std::string& reason)
{
    throw EFOpenError("Cannot open file \"" + std::string(path) + "\". " + reason);
}

// Closes the descriptor when the read ends, also by an exception.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string ReadPrivateFile(std::string_view path, std::size_t limit)
{
    // Not blocking, so that opening a pipe does not wait for a writer; the
    // type is checked on what was opened.
    const int fd = ::open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        Refuse(path, std::generic_category().message(errno));
    Descriptor file(fd);
    // The rights of the file read, not of whatever the name points at later.
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        Refuse(path, std::generic_category().message(errno));
    if (!S_ISREG(info.st_mode))
        Refuse(path, "It is not a regular file");
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0)
        Refuse(path, "Its group or other users may read it; only its owner may (chmod 600)");
    const auto tooLarge = [&] { Refuse(path, "It is larger than " + std::to_string(limit) + " bytes"); };
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        tooLarge();
    std::string content;
    char buffer[4096];
    for (;;) {
        if (content.size() > limit) // grown since it was looked at
            tooLarge();
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Refuse(path, std::generic_category().message(errno));
        if (got == 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace k4::platform
