#pragma once
// Reading a folder straight from the system: for folders of many thousand files.
#include "platform/Win32_win.h"

#include <string>

namespace k4::platform {

// A link or junction: not followed, and so never taken for the file it names.
inline bool IsReparsePoint(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A plain file: no folder, no link, no device.
inline bool IsPlainFile(DWORD attributes)
{
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 && !IsReparsePoint(attributes);
}

inline int64_t SizeOf(DWORD high, DWORD low)
{
    return (static_cast<int64_t>(high) << 32) | low;
}

// Calls back with each entry of the folder (a path in UTF-16) but "." and "..".
// Answers why the folder could not be listed: empty when it was, or when there
// is no such folder.
template <class OnEntry>
std::string ForEachEntry(const std::wstring& folder, OnEntry onEntry)
{
    std::wstring pattern = folder;
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':')
        pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                             error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME;
        return missing ? std::string() : ErrorText(error);
    }
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..")
            onEntry(entry);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return {};
}

} // namespace k4::platform
