/*
 * Opens an installation file for collection on POSIX without following a link, and reads it at
 * given offsets. Open opens the entry's folder, then opens the last name relative to that folder
 * with O_NOFOLLOW and O_NONBLOCK, checks the result with fstat, and only then clears the
 * non-blocking flag. Size and modification time are fixed at open, and the object owns the
 * descriptor.
 */
#include "platform/CollectedFile.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/PositionedRead_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace k4::platform {

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& reason)
{
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

std::string Reason(int error)
{
    return std::generic_category().message(error);
}

// A name listed in the folder is its entry's exact name, a '\\' in it
// included; one the installation gives (index.xml) may differ in case.
std::filesystem::path EntryPath(std::string_view folder, std::string_view name)
{
    std::filesystem::path exact = ResolvePath(folder) / std::string(name);
    std::error_code ec;
    // The exact name is kept when it holds a separator or when an entry of that exact name exists;
    // symlink_status does not follow, so a link, even a dangling one, counts as existing.
    if (name.find_first_of("\\/") != std::string_view::npos ||
        std::filesystem::exists(std::filesystem::symlink_status(exact, ec)))
        return exact;
    // Otherwise the joined path goes through ResolvePath as a whole, for a name from the
    // installation whose case may differ.
    return ResolvePath(std::string(folder) + "\\" + std::string(name));
}

} // namespace

std::optional<CollectedFile> CollectedFile::Open(std::string_view folder, std::string_view name)
{
    const std::filesystem::path resolved = EntryPath(folder, name);
    const std::string path = resolved.string();
    const int dir = ::open(resolved.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        // A missing folder means the entry is missing too.
        if (errno == ENOENT)
            return std::nullopt;
        Refuse(path, Reason(errno));
    }
    // The last component is never followed, and not blocking on open, so that
    // a pipe in a log's place is refused rather than waited on.
    const int fd =
        ::openat(dir, resolved.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // errno is saved before close can overwrite it.
    const int openError = errno;
    ::close(dir);
    if (fd < 0 && openError == ENOENT)
        return std::nullopt;
    if (fd < 0)
        Refuse(path, openError == ELOOP ? "It is a link; links are not followed" : Reason(openError));
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    const int statError = errno;
    // The || stops at the first failing check, so fcntl runs only on a regular file with one name;
    // F_SETFL 0 removes O_NONBLOCK so that later reads wait as usual.
    if (!stated || !S_ISREG(info.st_mode) || info.st_nlink > 1 || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        Refuse(path, !stated                  ? Reason(statError)
                     : !S_ISREG(info.st_mode) ? "It is not a regular file"
                                              : HardLinkReason);
    }
    return CollectedFile(fd, path, info.st_size, info.st_mtim.tv_sec);
}

CollectedFile::CollectedFile(int fd, std::string path, int64_t size, int64_t modified)
    : fd_(fd), path_(std::move(path)), size_(size), modified_(modified)
{
}

CollectedFile::~CollectedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

CollectedFile::CollectedFile(CollectedFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), size_(other.size_), modified_(other.modified_)
{
    // The moved-from object keeps -1, so its destructor closes nothing.
    other.fd_ = -1;
}

std::size_t CollectedFile::ReadAt(int64_t offset, char* buffer, std::size_t size) const
{
    const int64_t got = ReadFullyAt(fd_, offset, buffer, size);
    if (got < 0)
        throw EInOutError("Cannot read file \"" + path_ + "\". " + Reason(errno));
    return static_cast<std::size_t>(got);
}

} // namespace k4::platform
