/*
 * Opens an installation file for collection on Windows, opening a link as itself and refusing it,
 * and reads the file at given offsets. The handle is stored in the int field through HandleToInt
 * and is closed by the destructor unless a move left -1 there.
 */
#include "platform/CollectedFile.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/PositionedRead_win.h"

namespace k4::platform {

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& reason)
{
    throw EFOpenError("Cannot open file \"" + path + "\". " + reason);
}

// FILETIME counts 100 ns from 1601; the Unix time seconds from 1970.
int64_t UnixTime(const FILETIME& time)
{
    const int64_t ticks = (static_cast<int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Example: 116444736000000000 ticks divide to 11644473600 seconds, which is 0 in Unix time;
    // the division drops the sub-second part.
    return ticks / 10000000 - 11644473600LL;
}

} // namespace

std::optional<CollectedFile> CollectedFile::Open(std::string_view folder, std::string_view name)
{
    const std::filesystem::path resolved = ResolvePath(std::string(folder) + "\\" + std::string(name));
    const std::string path = resolved.string();
    // A link or junction is opened as itself, never followed.
    Handle file(OpenForReading(resolved.wstring(), FILE_FLAG_OPEN_REPARSE_POINT));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        // A missing file or folder means no entry, not an error.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        Refuse(path, ErrorText(error));
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.Get(), &info))
        Refuse(path, LastErrorText());
    // The open did not follow a reparse point, so this attribute shows here when the name itself
    // is a link or junction.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        Refuse(path, "It is a link; links are not followed");
    std::string reason;
    if (!IsRegularFile(file.Get(), reason))
        Refuse(path, reason);
    const int64_t size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // Release hands the handle to the object, so the Handle wrapper no longer closes it.
    return CollectedFile(HandleToInt(file.Release()), path, size, UnixTime(info.ftLastWriteTime));
}

CollectedFile::CollectedFile(int fd, std::string path, int64_t size, int64_t modified)
    : fd_(fd), path_(std::move(path)), size_(size), modified_(modified)
{
}

CollectedFile::~CollectedFile()
{
    if (fd_ != -1)
        ::CloseHandle(IntToHandle(fd_));
}

CollectedFile::CollectedFile(CollectedFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), size_(other.size_), modified_(other.modified_)
{
    other.fd_ = -1;
}

std::size_t CollectedFile::ReadAt(int64_t offset, char* buffer, std::size_t size) const
{
    const int64_t got = ReadFullyAt(IntToHandle(fd_), offset, buffer, size);
    if (got < 0)
        throw EInOutError("Cannot read file \"" + path_ + "\". " + LastErrorText());
    return static_cast<std::size_t>(got);
}

} // namespace k4::platform
