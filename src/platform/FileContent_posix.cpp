// Whole-file reads and atomic replacement, for the INI files and every other
// file the system rewrites.
#include "platform/FileContent.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace k4::platform {

namespace {

std::string Reason(int error) { return std::generic_category().message(error); }

[[noreturn]] void WriteFailed(std::string_view path, int error)
{
    throw EInOutError("Cannot write file \"" + std::string(path) + "\". " + Reason(error));
}

// The file a write replaces: a link is followed, so that the file it names is
// replaced rather than the link.
fs::path WriteTarget(std::string_view path)
{
    fs::path target = ResolvePath(path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::canonical(target, ec);
        if (!ec)
            return real;
    }
    return target;
}

// Creates a new hidden file beside target (mode 0666 less the umask); -1 on
// failure.
int CreateTemporary(const fs::path& target, fs::path& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target.parent_path() / ("." + target.filename().string() + "." +
                                            std::to_string(::getpid()) + "-" +
                                            std::to_string(++counter) + ".tmp");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, std::string_view content)
{
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced is no error.
void SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void WriteFileAtomically(std::string_view path, std::string_view content)
{
    const fs::path target = WriteTarget(path);
    struct stat existing {};
    const bool existed = ::stat(target.c_str(), &existing) == 0;
    fs::path temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0)
        WriteFailed(path, errno);
    bool ok = WriteAll(fd, content) &&
              (!existed || ::fchmod(fd, existing.st_mode & 07777) == 0) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        WriteFailed(path, error);
    }
    SyncFolder(target.parent_path());
}

std::string ReadWholeFile(std::string_view path)
{
    auto fail = [&](int error) -> std::string {
        throw EFOpenError("Cannot open file \"" + std::string(path) + "\". " + Reason(error));
    };
    const int fd = ::open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    // Read straight into a text of the file's size, grown only if the file grows
    // meanwhile: a large store item is then copied once, not once per doubling.
    struct stat info {};
    std::string content(::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0,
                        '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size())
            content.resize(content.size() + 65536);
        const ssize_t got = ::read(fd, content.data() + used, content.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    content.resize(used);
    return content;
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
