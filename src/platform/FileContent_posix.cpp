// Whole-file reads and atomic replacement, for the INI files and every other
// file the system rewrites.
#include "platform/FileContent.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/TemporaryCopies.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace k4::platform {

namespace {

std::string Reason(int error)
{
    return std::generic_category().message(error);
}

[[noreturn]] void WriteFailed(std::string_view path, const std::string& reason, int error = 0)
{
    throw EInOutError("Cannot write file \"" + std::string(path) + "\". " + reason, error);
}

[[noreturn]] void WriteFailed(std::string_view path, int error)
{
    WriteFailed(path, Reason(error), error);
}

// Closes a descriptor when the scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now; false (with errno) when the close reports a failed write.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

struct WriteTarget {
    fs::path path;
    bool stream = false;    // reached through /proc: an open descriptor of this or another process
    int ownDescriptor = -1; // one of this process's: written through itself
};

// A path in /proc stands for a stream; one in this process's descriptor
// folder for that descriptor.
std::optional<WriteTarget> ProcTarget(const fs::path& path)
{
    std::error_code ec;
    const fs::path folder = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec);
    if (ec || (folder != "/proc" && !folder.string().starts_with("/proc/")))
        return std::nullopt;
    WriteTarget target{path, true};
    if (folder == fs::path("/proc") / std::to_string(::getpid()) / "fd") {
        const std::string name = path.filename().string();
        int fd = -1;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
        if (error == std::errc() && end == name.data() + name.size())
            target.ownDescriptor = fd;
    }
    return target;
}

// The file a write replaces: links are followed one by one, so that the file
// they name is replaced rather than a link, and a link into /proc (/dev/stdout,
// /dev/fd/N) is recognised as the stream it stands for.
WriteTarget FindWriteTarget(std::string_view given)
{
    fs::path path = ResolvePath(given);
    for (int hop = 0; hop < 40; ++hop) {
        if (auto stream = ProcTarget(path))
            return *stream;
        std::error_code ec;
        if (!fs::is_symlink(path, ec))
            break;
        const fs::path link = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return {path};
}

bool WriteAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// One of this process's descriptors is written through itself, so that what is
// written to it next follows ("--report /dev/stdout > file"); another
// process's is opened for appending.
void WriteInPlace(std::string_view path, const WriteTarget& target, const std::function<bool(int fd)>& fill)
{
    if (target.ownDescriptor >= 0) {
        if (!fill(target.ownDescriptor))
            WriteFailed(path, errno);
        return;
    }
    Descriptor fd(::open(target.path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0 || !fill(fd.Get()) || !fd.Close())
        WriteFailed(path, errno);
}

// Makes the rename itself durable; a folder that cannot be synced is no error.
void SyncFolder(const fs::path& folder)
{
    Descriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get());
}

// The temporary copy. Unnamed (O_TMPFILE) until it is complete where the file
// system allows, so that a process killed while writing leaves nothing behind;
// named otherwise. Either way it has the final mode before it holds a byte.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& target, mode_t mode)
        : target_(target), fd_(::open(Folder().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode))
    {
        for (int attempt = 0; fd_.Get() < 0 && attempt < 100; ++attempt) {
            const fs::path name = TemporaryName(target);
            fd_.Reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd_.Get() >= 0)
                name_ = name;
            else if (errno != EEXIST)
                break;
        }
    }
    ~TemporaryFile()
    {
        if (!name_.empty())
            ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Fd() const { return fd_.Get(); }

    // Closes the copy and renames it over the target; false with errno set.
    bool Replace()
    {
        if (name_.empty() && !LinkIn())
            return false;
        if (!fd_.Close() || ::rename(name_.c_str(), target_.c_str()) != 0)
            return false;
        name_.clear();
        return true;
    }

private:
    fs::path Folder() const { return target_.parent_path().empty() ? fs::path(".") : target_.parent_path(); }

    // Gives the unnamed copy a name, for the rename.
    bool LinkIn()
    {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path name = TemporaryName(target_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                name_ = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    fs::path target_;
    Descriptor fd_;
    fs::path name_; // the named copy, removed unless it replaced the target
};

// Fills a temporary copy through fill and renames it over the target, so that
// readers see the old file or the whole new one. fill returns false with errno
// set on failure. A private file is made (and left) readable by its owner only.
void ReplaceFile(std::string_view path, const std::function<bool(int fd)>& fill, bool privateFile = false)
{
    const WriteTarget target = FindWriteTarget(path);
    if (target.stream)
        return WriteInPlace(path, target, fill);
    struct stat existing {};
    const bool existed = ::stat(target.path.c_str(), &existing) == 0;
    if (existed && !S_ISREG(existing.st_mode))
        WriteFailed(path, "It is not a regular file, so it is not replaced");
    // A new file gets 0666 less the umask; a replaced one keeps its mode.
    const mode_t mode = privateFile ? 0600 : existed ? existing.st_mode & 07777 : 0666;
    TemporaryFile temporary(target.path, existed ? mode & 0777 : mode);
    const bool setMode = existed || privateFile;
    bool ok = temporary.Fd() >= 0 && (!setMode || ::fchmod(temporary.Fd(), mode) == 0) && fill(temporary.Fd()) &&
              ::fsync(temporary.Fd()) == 0 && temporary.Replace();
    if (!ok)
        WriteFailed(path, errno);
    SyncFolder(target.path.parent_path());
    RemoveOrphanedCopies(target.path);
}

} // namespace

void WriteFileAtomically(std::string_view path, std::string_view content)
{
    ReplaceFile(path, [&](int fd) { return WriteAll(fd, content); });
}

namespace {

std::function<bool(int fd)> Producing(const std::function<void(const ContentSink&)>& produce)
{
    return [&produce](int fd) {
        int error = 0;
        produce([&](std::string_view piece) {
            if (error == 0 && !WriteAll(fd, piece))
                error = errno;
        });
        errno = error;
        return error == 0;
    };
}

} // namespace

void WriteFileAtomically(std::string_view path, const std::function<void(const ContentSink&)>& produce)
{
    ReplaceFile(path, Producing(produce));
}

void WritePrivateFileAtomically(std::string_view path, const std::function<void(const ContentSink&)>& produce)
{
    ReplaceFile(path, Producing(produce), true);
}

void WriteNewFile(std::string_view path, std::string_view content, unsigned mode)
{
    const std::string onDisk = ResolvePath(path).string();
    const int fd = ::open(onDisk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw EInOutError("Cannot create " + std::string(path) + ": " + std::strerror(errno));
    const bool written = WriteAll(fd, content);
    const int error = errno;
    ::close(fd);
    if (!written) {
        ::unlink(onDisk.c_str());
        throw EInOutError("Cannot write " + std::string(path) + ": " + std::strerror(error));
    }
}

std::string ReadWholeFile(std::string_view path, std::size_t limit)
{
    auto fail = [&](const std::string& reason) -> std::string {
        throw EFOpenError("Cannot open file \"" + std::string(path) + "\". " + reason);
    };
    // Not blocking: a pipe without a writer must not hold the reader.
    Descriptor fd(::open(ResolvePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0)
        return fail(Reason(errno));
    if (!S_ISREG(info.st_mode))
        return fail("It is not a regular file");
    const std::string tooLarge = "It is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB";
    if (static_cast<uint64_t>(info.st_size) > limit)
        return fail(tooLarge);
    // Read straight into a text of exactly the file's size, then a small
    // separate read confirms the end: a large store item is allocated and
    // copied once. What the file gained meanwhile is read on in small pieces.
    std::string content(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t used = 0;
    char more[4096];
    for (;;) {
        const bool within = used < content.size();
        char* into = within ? content.data() + used : more;
        const std::size_t room = within ? content.size() - used : sizeof more;
        const ssize_t got = ::read(fd.Get(), into, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(Reason(errno));
        if (got == 0)
            break;
        if (!within)
            content.append(more, static_cast<std::size_t>(got));
        used += static_cast<std::size_t>(got);
        if (used > limit) // it grew while being read
            return fail(tooLarge);
    }
    content.resize(used); // it shrank while being read
    return content;
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int LockedDescriptor(const char* path, int flags)
{
    const int fd = ::open(path, flags | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

} // namespace

FileUpdateLock::FileUpdateLock(std::string_view path)
{
    const fs::path file = FindWriteTarget(path).path;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        struct stat before {};
        const bool exists = ::stat(file.c_str(), &before) == 0;
        fd_ = exists ? LockedDescriptor(file.c_str(), O_NOCTTY | O_NONBLOCK)
                     : LockedDescriptor(folder.c_str(), O_DIRECTORY);
        if (fd_ < 0)
            return;
        // Still what was locked: the same file, or still no file.
        struct stat locked {
        }, now{};
        const bool existsNow = ::stat(file.c_str(), &now) == 0;
        if (exists ? existsNow && ::fstat(fd_, &locked) == 0 && SameFile(locked, now) : !existsNow)
            return;
        ::close(fd_);
        fd_ = -1;
    }
}

FileUpdateLock::~FileUpdateLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int AppendToFile(const std::string& path, std::string_view text)
{
    const int fd = ::open(ResolvePath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    ssize_t written;
    do
        written = ::write(fd, text.data(), text.size());
    while (written < 0 && errno == EINTR);
    int error = written == static_cast<ssize_t>(text.size()) ? 0 : (written < 0 ? errno : ENOSPC);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace k4::platform
