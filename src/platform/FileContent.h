#pragma once
// Whole-file reads, atomic replacement and appends: for the INI files, the
// system's own log and every other file the system rewrites.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace k4::platform {

// Files larger than this are refused by ReadWholeFile: broken input, not a
// reason to exhaust memory.
constexpr std::size_t MaxReadSize = 16 * 1024 * 1024;

// Writes a file by way of a temporary file beside it, made with the file's
// final mode (unnamed until complete where the system allows), flushed, then
// renamed over it. A path that reaches a stream through /proc or /dev/fd
// (/dev/stdout) is written in place; any other existing target that is not a
// regular file (a device, a pipe, a folder) is refused, never replaced.
// Raises EInOutError naming the path when that fails; no temporary file stays.
// A copy left by a writer killed between linking it in and renaming it is
// removed by the next write once that writer no longer runs.
void WriteFileAtomically(std::string_view path, std::string_view content);
// The same for content made piece by piece: produce hands each piece to the
// sink, so that a large file is never held whole. An exception from produce
// leaves the target as it was.
using ContentSink = std::function<void(std::string_view piece)>;
void WriteFileAtomically(std::string_view path, const std::function<void(const ContentSink&)>& produce);
// The same for a file that only its owner may read or write (mode 0600, also
// when it replaces a file of another mode): copies of the installation's files
// and what is made from them.
void WritePrivateFileAtomically(std::string_view path, const std::function<void(const ContentSink&)>& produce);
// The whole content of a regular file of at most limit bytes; EFOpenError
// when it cannot be read, is not a regular file (a pipe is never waited on) or
// is larger.
// Creates a file that must not exist yet (a key file, never replaced), with
// the given mode. EInOutError naming the path; a failed write leaves no file.
void WriteNewFile(std::string_view path, std::string_view content, unsigned mode);
std::string ReadWholeFile(std::string_view path, std::size_t limit = MaxReadSize);
// An exclusive advisory lock (flock) held across a read-change-replace of one
// file, so that two writers do not lose each other's changes. The lock is
// taken on the file itself, re-taken when the file was replaced meanwhile;
// while the file does not exist, on its folder. Nothing is created. Waits as
// long as another writer holds it.
class FileUpdateLock {
public:
    explicit FileUpdateLock(std::string_view path);
    ~FileUpdateLock();
    FileUpdateLock(const FileUpdateLock&) = delete;
    FileUpdateLock& operator=(const FileUpdateLock&) = delete;

private:
    int fd_ = -1; // -1: nothing could be locked (no folder); the write will fail
};

// Appends the text with one write, creating the file (mode 0644 less the
// umask) when missing. Returns 0 or the error number; a short write counts as
// a full disk.
int AppendToFile(const std::string& path, std::string_view text);

} // namespace k4::platform
