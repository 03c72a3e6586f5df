#pragma once
// A folder whose entries no one may change for the scope, not even root: the
// file system's immutable flag. Held() is false where the file system or the
// user cannot set it; the test then has nothing to show.
#include <filesystem>

#ifdef _WIN32
namespace k4::test {

// Windows has no flag that binds its administrators the same way.
class ImmutableFolder {
public:
    explicit ImmutableFolder(const std::filesystem::path&) {}
    bool Held() const { return false; }
};

} // namespace k4::test
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace k4::test {

class ImmutableFolder {
public:
    explicit ImmutableFolder(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags_ = flags;
            flags |= FS_IMMUTABLE_FL;
            held_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableFolder()
    {
        if (held_)
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    ImmutableFolder(const ImmutableFolder&) = delete;
    ImmutableFolder& operator=(const ImmutableFolder&) = delete;
    bool Held() const { return held_; }

private:
    int fd_;
    int flags_ = 0;
    bool held_ = false;
};

} // namespace k4::test
#endif
