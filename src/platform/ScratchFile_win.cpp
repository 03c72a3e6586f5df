#include "platform/ScratchFile.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "platform/PositionedRead_win.h"
#include "platform/TemporaryCopies.h"

namespace k4::platform {

ScratchFile::ScratchFile(std::string_view folder) : folder_(folder)
{
    // Deleted by Windows when it is closed, also when the process is killed;
    // shared with no one meanwhile.
    const std::filesystem::path beside = ResolvePath(folder) / "scratch";
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        file = ::CreateFileW(TemporaryName(beside).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        Fail("Cannot make a temporary file in \"" + folder_ + "\". ");
    fd_ = HandleToInt(file);
}

ScratchFile::~ScratchFile()
{
    if (fd_ != -1)
        ::CloseHandle(IntToHandle(fd_));
}

void ScratchFile::Fail(const std::string& what) const
{
    throw EInOutError(what + LastErrorText());
}

void ScratchFile::Append(std::string_view bytes)
{
    while (!bytes.empty()) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(size_);
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(size_) >> 32);
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(IntToHandle(fd_), bytes.data(), piece, &written, &at) || written == 0) {
            if (written == 0 && ::GetLastError() == ERROR_SUCCESS)
                ::SetLastError(ERROR_HANDLE_DISK_FULL);
            Fail("Cannot write a temporary file in \"" + folder_ + "\". ");
        }
        bytes.remove_prefix(written);
        size_ += written;
    }
}

std::size_t ScratchFile::ReadAt(int64_t offset, char* buffer, std::size_t size) const
{
    const int64_t got = ReadFullyAt(IntToHandle(fd_), offset, buffer, size);
    if (got < 0)
        Fail("Cannot read a temporary file in \"" + folder_ + "\". ");
    return static_cast<std::size_t>(got);
}

} // namespace k4::platform
