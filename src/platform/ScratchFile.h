#pragma once
// Room on disk for data too large to hold in memory while it is put together:
// a file without a name, gone when it is closed or the process ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace k4::platform {

class ScratchFile {
public:
    // In the folder (so that it counts against the space where its result
    // goes). EInOutError naming the folder when it cannot be made.
    explicit ScratchFile(std::string_view folder);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Adds the bytes at the end; EInOutError when the write fails.
    void Append(std::string_view bytes);
    int64_t Size() const { return size_; }
    // Up to size bytes from offset, fewer only at the end.
    std::size_t ReadAt(int64_t offset, char* buffer, std::size_t size) const;

private:
    [[noreturn]] void Fail(const std::string& what) const;

    std::string folder_;
    int fd_ = -1; // on Windows the handle (see Win32_win.h)
    int64_t size_ = 0;
};

} // namespace k4::platform
