// Whole-file reads and atomic replacement, for the INI files and every other
// file the system rewrites.
#include "platform/FileContent.h"

#include "platform/Exceptions.h"
#include "platform/OwnerOnly_win.h"
#include "platform/Paths.h"
#include "platform/TemporaryCopies.h"

#include <cerrno>
#include <cwctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace k4::platform {

namespace {

[[noreturn]] void WriteFailed(std::string_view path, const std::string& reason, int error = 0)
{
    throw EInOutError("Cannot write file \"" + std::string(path) + "\". " + reason, error);
}

// The thread's last error: its words and its number. A file another program
// holds open is busy, not closed to the user.
[[noreturn]] void WriteFailed(std::string_view path)
{
    const DWORD error = ::GetLastError();
    const bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
    WriteFailed(path, ErrorText(error), busy ? EBUSY : error == ERROR_WRITE_PROTECT ? EROFS : ErrorNumber(error));
}

bool WriteAll(HANDLE file, std::string_view content)
{
    while (!content.empty()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1 << 30));
        if (!::WriteFile(file, content.data(), piece, &written, nullptr))
            return false;
        if (written == 0) {
            ::SetLastError(ERROR_HANDLE_DISK_FULL);
            return false;
        }
        content.remove_prefix(written);
    }
    return true;
}

// "/dev/stdout" is what the tools name the standard output by, here as on
// POSIX systems.
bool IsStandardOutput(std::string_view path)
{
    return path == "/dev/stdout";
}

// The file a write replaces: a link is followed to the file it names, so
// that the file is replaced rather than the link.
fs::path FindWriteTarget(std::string_view given)
{
    fs::path path = ResolvePath(given);
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return path;
    const Handle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::wstring final(32768, L'\0');
    const DWORD length =
        file.Valid() ? ::GetFinalPathNameByHandleW(file.Get(), final.data(), static_cast<DWORD>(final.size()), 0) : 0;
    if (length == 0 || length >= final.size())
        return path;
    final.resize(length);
    return fs::path(final);
}

// The temporary copy beside the target, removed unless it replaced it.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& target, SECURITY_ATTRIBUTES* security) : target_(target)
    {
        for (int attempt = 0; !file_.Valid() && attempt < 100; ++attempt) {
            name_ = TemporaryName(target);
            file_.Reset(
                ::CreateFileW(name_.c_str(), GENERIC_WRITE, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file_.Valid() && ::GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        if (!file_.Valid())
            name_.clear();
    }
    ~TemporaryFile()
    {
        file_.Reset();
        if (!name_.empty())
            ::DeleteFileW(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    HANDLE Get() const { return file_.Get(); }

    // Closes the copy and puts it in the target's place; false with the
    // error set. A replaced file keeps its access list and attributes unless
    // keepSecurity is false. Another program holding the target without
    // letting others delete it (a reader, a virus scanner) is waited for
    // briefly; one that lets others write gets the bytes written into the file
    // it holds, as replacing it cannot work then.
    bool Replace(bool existed, bool keepSecurity)
    {
        file_.Reset();
        // Asked before replacing: a refused ReplaceFileW may leave a copy of
        // its own behind (wine's does), once per try.
        for (int attempt = 0; existed && HeldWithoutDeleteSharing(); ++attempt) {
            if (attempt == HeldRetries) {
                if (keepSecurity && WriteInPlace())
                    return true; // the copy is removed when this ends
                ::SetLastError(ERROR_SHARING_VIOLATION);
                return false;
            }
            ::Sleep(HeldRetryMs);
        }
        if (!PutInPlace(existed, keepSecurity))
            return false;
        name_.clear();
        return true;
    }

private:
    bool HeldWithoutDeleteSharing() const
    {
        const Handle probe(::CreateFileW(target_.c_str(), DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         0, nullptr));
        return !probe.Valid() && IsSharingViolation(::GetLastError());
    }

    bool PutInPlace(bool existed, bool keepSecurity) const
    {
        return (existed && keepSecurity &&
                ::ReplaceFileW(target_.c_str(), name_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                               nullptr)) ||
               ::MoveFileExW(name_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }

    // The copy's bytes over the target's, in the target's own file.
    bool WriteInPlace() const
    {
        const Handle source(OpenForReading(name_.wstring()));
        const Handle target(::CreateFileW(target_.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!source.Valid() || !target.Valid())
            return false;
        std::string buffer(64 * 1024, '\0');
        for (;;) {
            DWORD got = 0;
            if (!::ReadFile(source.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr))
                return false;
            if (got == 0)
                break;
            if (!WriteAll(target.Get(), std::string_view(buffer.data(), got)))
                return false;
        }
        return ::SetEndOfFile(target.Get()) && ::FlushFileBuffers(target.Get());
    }

    fs::path target_;
    Handle file_;
    fs::path name_;
};

// Fills a temporary copy through fill and puts it in the target's place, so
// that readers see the old file or the whole new one. fill returns false with
// the error set on failure. A private file gets an access list for its owner only.
void ReplaceWholeFile(std::string_view path, const std::function<bool(HANDLE)>& fill, bool privateFile = false)
{
    if (IsStandardOutput(path)) {
        if (!fill(::GetStdHandle(STD_OUTPUT_HANDLE)))
            WriteFailed(path);
        return;
    }
    const fs::path target = FindWriteTarget(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    if (existed && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        WriteFailed(path, "It is not a regular file, so it is not replaced");
    OwnerOnlySecurity ownerOnly;
    if (privateFile && !ownerOnly.Get())
        WriteFailed(path, ownerOnly.Failure());
    TemporaryFile temporary(target, privateFile ? ownerOnly.Get() : nullptr);
    const bool ok = temporary.Get() != INVALID_HANDLE_VALUE && fill(temporary.Get()) &&
                    ::FlushFileBuffers(temporary.Get()) && temporary.Replace(existed, !privateFile);
    if (!ok)
        WriteFailed(path);
    RemoveOrphanedCopies(target);
}

std::function<bool(HANDLE)> Producing(const std::function<void(const ContentSink&)>& produce)
{
    return [&produce](HANDLE file) {
        DWORD error = ERROR_SUCCESS;
        produce([&](std::string_view piece) {
            if (error == ERROR_SUCCESS && !WriteAll(file, piece))
                error = ::GetLastError();
        });
        ::SetLastError(error);
        return error == ERROR_SUCCESS;
    };
}

} // namespace

void WriteFileAtomically(std::string_view path, std::string_view content)
{
    ReplaceWholeFile(path, [&](HANDLE file) { return WriteAll(file, content); });
}

void WriteFileAtomically(std::string_view path, const std::function<void(const ContentSink&)>& produce)
{
    ReplaceWholeFile(path, Producing(produce));
}

void WritePrivateFileAtomically(std::string_view path, const std::function<void(const ContentSink&)>& produce)
{
    ReplaceWholeFile(path, Producing(produce), true);
}

// A mode that lets neither group nor others in makes the file its owner's only.
void WriteNewFile(std::string_view path, std::string_view content, unsigned mode)
{
    const fs::path onDisk = ResolvePath(path);
    OwnerOnlySecurity ownerOnly;
    const bool privateFile = (mode & 077) == 0;
    if (privateFile && !ownerOnly.Get())
        throw EInOutError("Cannot create " + std::string(path) + ": " + ownerOnly.Failure());
    Handle file(::CreateFileW(onDisk.c_str(), GENERIC_WRITE, 0, privateFile ? ownerOnly.Get() : nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        throw EInOutError("Cannot create " + std::string(path) + ": " + LastErrorText());
    const bool written = WriteAll(file.Get(), content) && ::FlushFileBuffers(file.Get());
    const std::string reason = written ? std::string() : LastErrorText();
    file.Reset();
    if (!written) {
        ::DeleteFileW(onDisk.c_str());
        throw EInOutError("Cannot write " + std::string(path) + ": " + reason);
    }
}

std::string ReadWholeFile(std::string_view path, std::size_t limit)
{
    const auto fail = [&](const std::string& reason) -> std::string {
        throw EFOpenError("Cannot open file \"" + std::string(path) + "\". " + reason);
    };
    const Handle file(OpenForReading(ResolvePath(path).wstring()));
    if (!file.Valid())
        return fail(LastErrorText());
    std::string reason;
    if (!IsRegularFile(file.Get(), reason))
        return fail(reason);
    auto content =
        ReadToEnd(file.Get(), limit, "It is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB", reason);
    return content ? std::move(*content) : fail(reason);
}

namespace {

// The lock is taken on a byte far past the end of the file: Windows locks
// are binding on reads of the locked range, and no reader reads there.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE, kLockOffsetHigh = 0x7FFFFFFF;

struct FileId {
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return std::nullopt;
    return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::optional<FileId> IdOf(const fs::path& path)
{
    const Handle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    return file.Valid() ? IdOf(file.Get()) : std::nullopt;
}

HANDLE LockedFile(const fs::path& path)
{
    Handle file(OpenForReading(path.wstring()));
    OVERLAPPED at{};
    at.Offset = kLockOffsetLow;
    at.OffsetHigh = kLockOffsetHigh;
    if (!file.Valid() || !::LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at))
        return INVALID_HANDLE_VALUE;
    return file.Release();
}

// While the file does not exist, a semaphore named after its full path
// (upper case, as Windows compares names) stands in for it.
HANDLE LockedName(const fs::path& path)
{
    std::wstring full(32768, L'\0');
    full.resize(::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const wchar_t c : full) {
        hash ^= static_cast<uint64_t>(std::towupper(c));
        hash *= 1099511628211ull;
    }
    const std::wstring name = L"Local\\k4-update-" + std::to_wstring(hash);
    Handle semaphore(::CreateSemaphoreW(nullptr, 1, 1, name.c_str()));
    if (!semaphore.Valid() || ::WaitForSingleObject(semaphore.Get(), INFINITE) != WAIT_OBJECT_0)
        return INVALID_HANDLE_VALUE;
    return semaphore.Release();
}

void Unlock(int& held)
{
    if (held == -1)
        return;
    const HANDLE handle = IntToHandle(held);
    ::ReleaseSemaphore(handle, 1, nullptr); // refused for a file, whose lock ends with its handle
    ::CloseHandle(handle);
    held = -1;
}

} // namespace

FileUpdateLock::FileUpdateLock(std::string_view path)
{
    const fs::path file = FindWriteTarget(path);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto before = IdOf(file);
        const HANDLE locked = before ? LockedFile(file) : LockedName(file);
        if (locked == INVALID_HANDLE_VALUE)
            return;
        fd_ = HandleToInt(locked);
        // Still what was locked: the same file, or still no file.
        const auto now = IdOf(file);
        if (before ? now && IdOf(locked) == now : !now)
            return;
        Unlock(fd_);
    }
}

FileUpdateLock::~FileUpdateLock()
{
    Unlock(fd_);
}

int AppendToFile(const std::string& path, std::string_view text)
{
    const Handle file(::CreateFileW(ResolvePath(path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return ErrorNumber(::GetLastError());
    DWORD written = 0;
    if (!::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return ErrorNumber(::GetLastError());
    return written == text.size() ? 0 : ErrorNumber(ERROR_HANDLE_DISK_FULL);
}

} // namespace k4::platform
