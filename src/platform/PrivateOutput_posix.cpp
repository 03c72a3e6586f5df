#include "platform/PrivateOutput.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/TemporaryCopies.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace k4::platform {

namespace {

std::string Reason(int error)
{
    return std::generic_category().message(error);
}

[[noreturn]] void RefuseFolder(std::string_view folder, const std::string& reason)
{
    throw EInOutError("Unable to use directory " + std::string(folder) + ": " + reason);
}

} // namespace

void EnsurePrivateFolder(std::string_view folder)
{
    const std::string path = ResolvePath(folder).string();
    if (::mkdir(path.c_str(), 0700) == 0)
        return;
    if (errno != EEXIST)
        throw EInOutError("Unable to create directory " + std::string(folder) + ": " + Reason(errno));
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        RefuseFolder(folder, Reason(errno));
    if (S_ISLNK(info.st_mode))
        RefuseFolder(folder, "it is a link; links are not followed");
    if (!S_ISDIR(info.st_mode))
        RefuseFolder(folder, "it is not a folder");
    if (info.st_uid != ::geteuid())
        RefuseFolder(folder, "it belongs to another user; remove it or set Temp to a folder of your own");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        RefuseFolder(folder, "other users may write to it; make it private (chmod 700)");
}

NewPrivateFile::NewPrivateFile(std::string_view folder) : folder_(folder), onDisk_(ResolvePath(folder).string())
{
    fd_ = ::open(onDisk_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a temporary name of its own.
        for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
            const std::string name = TemporaryName(onDisk_ + "/new").string();
            fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0)
                temporary_ = name;
            else if (errno != EEXIST)
                break;
        }
    }
    if (fd_ < 0)
        Fail("Cannot make a file in \"" + folder_ + "\". ");
}

NewPrivateFile::~NewPrivateFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
}

void NewPrivateFile::Fail(const std::string& what) const
{
    throw EInOutError(what + Reason(errno));
}

void NewPrivateFile::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            Fail("Cannot write a file in \"" + folder_ + "\". ");
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool NewPrivateFile::Publish(std::string_view name)
{
    const std::string target = onDisk_ + "/" + std::string(name);
    if (::fsync(fd_) != 0)
        Fail("Cannot write \"" + target + "\". ");
    // link() never replaces an entry, and a link at the name is not followed.
    const int linked = temporary_.empty() ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd_)).c_str(),
                                                     AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW)
                                          : ::link(temporary_.c_str(), target.c_str());
    if (linked != 0 && errno == EEXIST)
        return false;
    if (linked != 0)
        Fail("Cannot write \"" + target + "\". ");
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    return true;
}

void NewPrivateFile::Replace(std::string_view name)
{
    const std::string target = onDisk_ + "/" + std::string(name);
    // A name of its own first, then renamed over whatever is at the target:
    // rename() replaces the entry itself, never what a link there names.
    if (!temporary_.empty() && ::fsync(fd_) != 0)
        Fail("Cannot write \"" + target + "\". ");
    while (temporary_.empty()) {
        const std::string own = TemporaryName(onDisk_ + "/new").string();
        if (Publish(own.substr(onDisk_.size() + 1)))
            temporary_ = own;
    }
    if (::rename(temporary_.c_str(), target.c_str()) != 0)
        Fail("Cannot write \"" + target + "\". ");
    temporary_.clear();
}

} // namespace k4::platform
