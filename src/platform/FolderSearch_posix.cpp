#include "platform/FolderSearch.h"

#include "platform/FolderEntries_posix.h"
#include "platform/Paths.h"

#include <optional>
#include <sys/stat.h>

namespace k4::platform {

namespace {

// Size of a regular file (a link to one included); nothing otherwise.
std::optional<int64_t> RegularFileSize(const char* path)
{
    struct stat info {};
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<int64_t>(info.st_size);
}

// Whether the listing tells a regular file; nothing for a link, or where the
// file system gives no types.
std::optional<bool> RegularByType(const dirent& entry)
{
    if (entry.d_type == DT_UNKNOWN || entry.d_type == DT_LNK)
        return std::nullopt;
    return entry.d_type == DT_REG;
}

// A regular file, or a link to one.
bool IsRegularFile(int dir, const dirent& entry)
{
    if (const std::optional<bool> told = RegularByType(entry))
        return *told;
    struct stat info {};
    return ::fstatat(dir, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::vector<std::string> FileNamesIn(std::string_view folder)
{
    std::vector<std::string> names;
    ForEachEntry(ResolvePath(folder).c_str(), [&names](int dir, const dirent& entry) {
        if (IsRegularFile(dir, entry))
            names.emplace_back(entry.d_name);
    });
    return names;
}

FolderContents ReadFolder(const std::filesystem::path& onDisk)
{
    FolderContents contents;
    // The type as the listing gives it: links and file systems without types
    // are asked about only when a search wants to know.
    contents.SetFailure(ForEachEntry(
        onDisk.c_str(), [&contents](int, const dirent& entry) { contents.Add(entry.d_name, RegularByType(entry)); }));
    return contents;
}

bool IsPlainFileIn(const std::filesystem::path& onDisk, std::string_view name)
{
    return RegularFileSize((onDisk / name).c_str()).has_value();
}

std::optional<int64_t> FileSizeOf(std::string_view path)
{
    return RegularFileSize(ResolvePath(path).c_str());
}

} // namespace k4::platform
