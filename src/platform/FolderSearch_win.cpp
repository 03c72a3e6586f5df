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
FolderListing::FolderListing(std::string_view folder) : folder_(Narrow(OnDisk(folder)))
{
    ForEachEntry(Widen(folder_), [this](const WIN32_FIND_DATAW& entry) {
        if (entry.cFileName[0] != L'.' && (entry.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) == 0)
            names_.push_back(Narrow(entry.cFileName));
    });
    if (!folder_.ends_with('\\') && !folder_.ends_with('/'))
        folder_ += '\\';
}

std::vector<SearchRec> FolderListing::Find(std::string_view pattern) const
{
    std::vector<SearchRec> found;
    const std::wstring folder = Widen(folder_);
    for (const std::string& name : names_) {
        if (!MatchesMask(name, pattern))
            continue;
        if (auto size = PlainFileSize(folder + Widen(name)))
            found.push_back({name, *size});
    }
    std::sort(found.begin(), found.end(), [](const SearchRec& a, const SearchRec& b) { return a.Name < b.Name; });
    return found;
}

std::optional<int64_t> FileSizeOf(std::string_view path)
{
    return PlainFileSize(ResolvePath(path).wstring());
}

} // namespace k4::platform
