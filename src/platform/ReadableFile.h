#pragma once
// A regular file open for reading: the sealed copies in the queue and the
// files the security component seals. Anything else in a file's place (a pipe,
// a device, a folder) is refused when it is opened, never waited on.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace k4::platform {

class ReadableFile {
public:
    // The open file, or nothing with reason set: the system's words, or "it is
    // not a regular file".
    static std::optional<ReadableFile> Open(std::string_view path, std::string& reason);
    // The same for a path as it is on disk (as ResolvePath gives it), resolved no further.
    static std::optional<ReadableFile> OpenOnDisk(const std::filesystem::path& onDisk, std::string& reason);

    ~ReadableFile();
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&&) = delete;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // The calls below give -1 with reason set when the system fails them.
    int64_t Size(std::string& reason) const;
    // Up to size bytes from offset, fewer only at the end of the file.
    int64_t ReadAt(int64_t offset, char* buffer, std::size_t size, std::string& reason) const;
    // The next bytes in order, as many as asked, fewer only at the end.
    int64_t Read(char* buffer, std::size_t size, std::string& reason);

private:
    explicit ReadableFile(int fd) : fd_(fd) {}

    int fd_; // on Windows the handle (see Win32_win.h)
};

} // namespace k4::platform
