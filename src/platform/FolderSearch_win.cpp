/*
 * Windows side of the folder search, deciding each entry's kind from its attributes as
 * FindFirstFileExW reports them. ReadFolder and IsPlainFileIn count only visible plain files,
 * while FileNamesIn and FileSizeOf also take hidden ones. ReadFolder always gives a kind, so a
 * FolderListing built on it asks for no further file status.
 */
#include "platform/FolderSearch.h"

#include "platform/FolderEntries_win.h"
#include "platform/Paths.h"

namespace k4::platform {

namespace {

std::wstring OnDisk(std::string_view folder)
{
    // An empty folder means the current one.
    return folder.empty() ? std::wstring(L".") : ResolvePath(folder).wstring();
}

bool IsVisiblePlainFile(DWORD attributes)
{
    // Hidden by attribute only; dot names are left to FolderListing.
    return (attributes & FILE_ATTRIBUTE_HIDDEN) == 0 && IsPlainFile(attributes);
}

// Size of a plain file; nothing for anything else, links included.
std::optional<int64_t> PlainFileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) || !IsPlainFile(info.dwFileAttributes))
        return std::nullopt;
    // The two 32-bit halves joined: high 1 and low 0 give 4294967296.
    return SizeOf(info.nFileSizeHigh, info.nFileSizeLow);
}

} // namespace

std::vector<std::string> FileNamesIn(std::string_view folder)
{
    std::vector<std::string> names;
    ForEachEntry(OnDisk(folder), [&names](const WIN32_FIND_DATAW& entry) {
        // Hidden files are kept here, unlike in ReadFolder.
        if (IsPlainFile(entry.dwFileAttributes))
            names.push_back(Narrow(entry.cFileName));
    });
    return names;
}

// Hidden are the files Windows hides, and dot names as elsewhere; the
// listing always tells an entry's kind.
FolderContents ReadFolder(const std::filesystem::path& onDisk)
{
    FolderContents contents;
    contents.SetFailure(ForEachEntry(onDisk.wstring(), [&contents](const WIN32_FIND_DATAW& entry) {
        contents.Add(Narrow(entry.cFileName), IsVisiblePlainFile(entry.dwFileAttributes));
    }));
    return contents;
}

bool IsPlainFileIn(const std::filesystem::path& onDisk, std::string_view name)
{
    // A missing or unreadable name gives INVALID_FILE_ATTRIBUTES, which counts as not a plain
    // file.
    const DWORD attributes = ::GetFileAttributesW((onDisk / Widen(name)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && IsVisiblePlainFile(attributes);
}

std::optional<int64_t> FileSizeOf(std::string_view path)
{
    return PlainFileSize(ResolvePath(path).wstring());
}

} // namespace k4::platform
