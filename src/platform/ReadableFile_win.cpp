#include "platform/ReadableFile.h"

#include "platform/Paths.h"
#include "platform/PositionedRead_win.h"

namespace k4::platform {

std::optional<ReadableFile> ReadableFile::Open(std::string_view path, std::string& reason)
{
    return OpenOnDisk(ResolvePath(path), reason);
}

std::optional<ReadableFile> ReadableFile::OpenOnDisk(const std::filesystem::path& onDisk, std::string& reason)
{
    Handle file(OpenForReading(onDisk.wstring()));
    if (!file.Valid()) {
        reason = LastErrorText();
        return std::nullopt;
    }
    if (!IsRegularFile(file.Get(), reason)) {
        reason = "it is not a regular file";
        return std::nullopt;
    }
    return ReadableFile(HandleToInt(file.Release()));
}

ReadableFile::~ReadableFile()
{
    if (fd_ != -1)
        ::CloseHandle(IntToHandle(fd_));
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

int64_t ReadableFile::Size(std::string& reason) const
{
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(IntToHandle(fd_), &size))
        return size.QuadPart;
    reason = LastErrorText();
    return -1;
}

int64_t ReadableFile::ReadAt(int64_t offset, char* buffer, std::size_t size, std::string& reason) const
{
    const int64_t got = ReadFullyAt(IntToHandle(fd_), offset, buffer, size);
    if (got < 0)
        reason = LastErrorText();
    return got;
}

int64_t ReadableFile::Read(char* buffer, std::size_t size, std::string& reason)
{
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (!::ReadFile(IntToHandle(fd_), buffer + done, piece, &got, nullptr)) {
            reason = LastErrorText();
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return static_cast<int64_t>(done);
}

} // namespace k4::platform
