#include "platform/FolderSearch.h"

#include "platform/FolderEntries_win.h"
#include "platform/Paths.h"

#include <algorithm>

namespace k4::platform {

namespace {

std::wstring OnDisk(std::string_view folder)
{
    return folder.empty() ? std::wstring(L".") : ResolvePath(folder).wstring();
}

// Size of a plain file; nothing for anything else, links included.
std::optional<int64_t> PlainFileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) || !IsPlainFile(info.dwFileAttributes))
        return std::nullopt;
    return SizeOf(info.nFileSizeHigh, info.nFileSizeLow);
}

} // namespace

std::vector<std::string> FileNamesIn(std::string_view folder)
{
    std::vector<std::string> names;
    ForEachEntry(OnDisk(folder), [&names](const WIN32_FIND_DATAW& entry) {
        if (IsPlainFile(entry.dwFileAttributes))
            names.push_back(Narrow(entry.cFileName));
    });
    return names;
}

// Hidden are the files Windows hides, and dot names as elsewhere.
FolderListing::FolderListing(std::string_view folder)
{
    ForEachEntry(OnDisk(folder), [this](const WIN32_FIND_DATAW& entry) {
        if (entry.cFileName[0] != L'.' && (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) == 0 &&
            IsPlainFile(entry.dwFileAttributes))
            names_.push_back(Narrow(entry.cFileName));
    });
    // Sorted once, so that each pattern's matches come in order.
    std::sort(names_.begin(), names_.end());
}

std::optional<int64_t> FileSizeOf(std::string_view path)
{
    return PlainFileSize(ResolvePath(path).wstring());
}

} // namespace k4::platform
