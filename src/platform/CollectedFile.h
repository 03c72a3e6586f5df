#pragma once
// Files of the installation read for the support collection. A folder of the
// installation may hold links that point anywhere (a "token.log" pointing at
// the service token or a private key): a collected file is opened without
// following a link and must be a regular file of that folder, never a pipe or
// a device, which could block the reader or feed it without end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace k4::platform {

// Why a file with more than one name is not collected: its other name may be
// a secret's (a second link to the private key).
inline constexpr char HardLinkReason[] = "It has another name (a hard link); such files are not collected";

class CollectedFile {
public:
    // The file of that name directly in the folder; nothing when there is no
    // such entry. EFOpenError naming the path when it is a link, not a regular
    // file, has another name (a hard link) or cannot be opened. Never waits
    // on a pipe.
    static std::optional<CollectedFile> Open(std::string_view folder, std::string_view name);

    ~CollectedFile();
    CollectedFile(CollectedFile&& other) noexcept;
    CollectedFile& operator=(CollectedFile&&) = delete;
    CollectedFile(const CollectedFile&) = delete;
    CollectedFile& operator=(const CollectedFile&) = delete;

    const std::string& Path() const { return path_; }
    int64_t Size() const { return size_; }
    int64_t ModifiedUnixTime() const { return modified_; } // seconds since 1970, UTC
    // Up to size bytes from offset, fewer only at the end of the file.
    // EInOutError naming the path when the read fails.
    std::size_t ReadAt(int64_t offset, char* buffer, std::size_t size) const;

private:
    CollectedFile(int fd, std::string path, int64_t size, int64_t modified);

    int fd_; // on Windows the handle (see Win32_win.h)
    std::string path_;
    int64_t size_;
    int64_t modified_;
};

// Copies the file to name in the folder by way of a file of its own renamed
// over whatever entry is there (a link is replaced, not followed); the copy
// may be read by its owner only. EInOutError when it cannot be written.
void CopyToPrivateFile(const CollectedFile& file, std::string_view folder, std::string_view name);

} // namespace k4::platform
