#pragma once
// What every Windows file of the platform layer shares: text is UTF-8 inside
// the program and UTF-16 only where a wide Win32 call takes or gives it.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// Names of our own interfaces that windows.h would turn into its own.
#undef DeleteFile

#include <optional>
#include <string>
#include <string_view>

namespace k4::platform {

std::wstring Widen(std::string_view text);
// Text in the given code page (CP_ACP: the system's ANSI code page) as UTF-16.
std::wstring WidenFrom(UINT codePage, std::string_view text);
std::string Narrow(std::wstring_view text);

// The system's words for an error code (GetLastError), without the line end.
std::string ErrorText(DWORD error);
inline std::string LastErrorText()
{
    return ErrorText(::GetLastError());
}

// The error number the portable interfaces report for a Windows error code.
int ErrorNumber(DWORD error);

// The handles of the portable classes are kept in an int: Windows keeps the
// significant bits of a kernel handle in 32 so that 32- and 64-bit programs
// can share them, and INVALID_HANDLE_VALUE becomes -1.
inline int HandleToInt(HANDLE handle)
{
    return static_cast<int>(::HandleToLong(handle));
}
inline HANDLE IntToHandle(int handle)
{
    return ::LongToHandle(handle);
}

// Closes a handle when the scope ends.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (Valid())
            ::CloseHandle(handle_);
        handle_ = handle;
    }
    HANDLE Release()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE handle_;
};

// Another program may hold a file for a moment (the client saving it, a virus
// scanner): what it refuses is tried again for about a second.
constexpr int HeldRetries = 20;
constexpr DWORD HeldRetryMs = 50;
inline bool IsSharingViolation(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// A file open for reading that is never waited on and that a writer may
// replace or delete meanwhile. flags: FILE_FLAG_OPEN_REPARSE_POINT and the like.
// A file another program holds without letting others read is tried again
// briefly (see HeldRetries); the error is then ERROR_SHARING_VIOLATION.
HANDLE OpenForReading(const std::wstring& path, DWORD flags = 0);

// A regular file: on disk, not a folder. The reason when not.
bool IsRegularFile(HANDLE file, std::string& reason);

// The whole content of an open file of at most limit bytes; nothing with
// reason set when the read fails, or tooLarge when the file is (or grows) larger.
std::optional<std::string> ReadToEnd(HANDLE file, std::size_t limit, const std::string& tooLarge, std::string& reason);

} // namespace k4::platform
