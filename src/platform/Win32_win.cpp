#include "platform/Win32_win.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace k4::platform {

std::wstring WidenFrom(UINT codePage, std::string_view text)
{
    if (text.empty())
        return {};
    const int size = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::wstring Widen(std::string_view text)
{
    return WidenFrom(CP_UTF8, text);
}

std::string Narrow(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), size, nullptr,
                          nullptr);
    return narrow;
}

std::string ErrorText(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? Narrow(std::wstring_view(buffer, length)) : "Error " + std::to_string(error);
    ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

int ErrorNumber(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    default:
        return EIO;
    }
}

HANDLE OpenForReading(const std::wstring& path, DWORD flags)
{
    for (int attempt = 0;; ++attempt) {
        const HANDLE file =
            ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
        if (file != INVALID_HANDLE_VALUE || attempt == HeldRetries || !IsSharingViolation(::GetLastError()))
            return file;
        ::Sleep(HeldRetryMs);
    }
}

bool IsRegularFile(HANDLE file, std::string& reason)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = "It is not a regular file";
        return false;
    }
    return true;
}

std::optional<std::string> ReadToEnd(HANDLE file, std::size_t limit, const std::string& tooLarge, std::string& reason)
{
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size)) {
        reason = LastErrorText();
        return std::nullopt;
    }
    if (static_cast<uint64_t>(size.QuadPart) > limit) {
        reason = tooLarge;
        return std::nullopt;
    }
    // Read into a text of the file's size; what it gained meanwhile is read on.
    std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size())
            content.resize(used + 4096);
        DWORD got = 0;
        if (!::ReadFile(file, content.data() + used,
                        static_cast<DWORD>(std::min<std::size_t>(content.size() - used, 1 << 30)), &got, nullptr)) {
            reason = LastErrorText();
            return std::nullopt;
        }
        if (got == 0)
            break;
        used += got;
        if (used > limit) {
            reason = tooLarge;
            return std::nullopt;
        }
    }
    content.resize(used);
    return content;
}

} // namespace k4::platform
