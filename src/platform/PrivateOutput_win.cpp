#include "platform/PrivateOutput.h"

#include "platform/Exceptions.h"
#include "platform/OwnerOnly_win.h"
#include "platform/Paths.h"
#include "platform/TemporaryCopies.h"

#include <algorithm>

namespace k4::platform {

namespace {

[[noreturn]] void RefuseFolder(std::string_view folder, const std::string& reason)
{
    throw EInOutError("Unable to use directory " + std::string(folder) + ": " + reason);
}

} // namespace

void EnsurePrivateFolder(std::string_view folder)
{
    const std::wstring path = ResolvePath(folder).wstring();
    OwnerOnlySecurity ownerOnly;
    if (::CreateDirectoryW(path.c_str(), ownerOnly.Get()))
        return;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS)
        throw EInOutError("Unable to create directory " + std::string(folder) + ": " + ErrorText(error));
    // The entry itself: a junction or link there is refused, not followed.
    const Handle entry(::CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!entry.Valid() || !::GetFileInformationByHandle(entry.Get(), &info))
        RefuseFolder(folder, LastErrorText());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        RefuseFolder(folder, "it is a link; links are not followed");
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        RefuseFolder(folder, "it is not a folder");
    const std::string reason = NotPrivateFolder(entry.Get());
    if (!reason.empty())
        RefuseFolder(folder, reason + "; remove it or set Temp to a folder of your own");
}

NewPrivateFile::NewPrivateFile(std::string_view folder) : folder_(folder), onDisk_(ResolvePath(folder).string())
{
    OwnerOnlySecurity ownerOnly;
    if (!ownerOnly.Get())
        throw EInOutError("Cannot make a file in \"" + folder_ + "\". " + ownerOnly.Failure());
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        const std::filesystem::path name = TemporaryName(ResolvePath(folder) / "new");
        file =
            ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, ownerOnly.Get(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            temporary_ = name.string();
        else if (::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        Fail("Cannot make a file in \"" + folder_ + "\". ");
    fd_ = HandleToInt(file);
}

NewPrivateFile::~NewPrivateFile()
{
    if (fd_ != -1)
        ::CloseHandle(IntToHandle(fd_));
    if (!temporary_.empty())
        ::DeleteFileW(Widen(temporary_).c_str());
}

void NewPrivateFile::Fail(const std::string& what) const
{
    throw EInOutError(what + LastErrorText());
}

void NewPrivateFile::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(IntToHandle(fd_), bytes.data(), piece, &written, nullptr) || written == 0) {
            if (written == 0 && ::GetLastError() == ERROR_SUCCESS)
                ::SetLastError(ERROR_HANDLE_DISK_FULL);
            Fail("Cannot write a file in \"" + folder_ + "\". ");
        }
        bytes.remove_prefix(written);
    }
}

namespace {

// Flushed and closed before it is renamed; false when the flush failed.
bool FlushAndClose(int& fd)
{
    if (fd == -1)
        return true;
    const bool flushed = ::FlushFileBuffers(IntToHandle(fd)) != FALSE;
    ::CloseHandle(IntToHandle(fd));
    fd = -1;
    return flushed;
}

} // namespace

bool NewPrivateFile::Publish(std::string_view name)
{
    const std::filesystem::path target = ResolvePath(folder_) / std::filesystem::path(Widen(name));
    // Without MOVEFILE_REPLACE_EXISTING nothing at the name is replaced.
    if (FlushAndClose(fd_) && ::MoveFileExW(Widen(temporary_).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        temporary_.clear();
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    Fail("Cannot write \"" + target.string() + "\". ");
}

void NewPrivateFile::Replace(std::string_view name)
{
    const std::filesystem::path target = ResolvePath(folder_) / std::filesystem::path(Widen(name));
    // Replaces the entry at the name, a link there included, not its target.
    if (!FlushAndClose(fd_) ||
        !::MoveFileExW(Widen(temporary_).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail("Cannot write \"" + target.string() + "\". ");
    temporary_.clear();
}

} // namespace k4::platform
