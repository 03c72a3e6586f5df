#include "platform/FolderSearch.h"

#include "platform/FolderEntries_posix.h"
#include "platform/Paths.h"

#include <algorithm>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace k4::platform {

namespace {

// Size of a regular file (a link to one included); nothing otherwise. The
// path is taken from the folder dir (AT_FDCWD: from the working folder).
std::optional<int64_t> RegularFileSize(const char* path, int dir = AT_FDCWD)
{
    struct stat info {};
    if (::fstatat(dir, path, &info, 0) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<int64_t>(info.st_size);
}

// A regular file, or a link to one.
bool IsRegularFile(int dir, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return entry.d_type == DT_REG;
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

FolderListing::FolderListing(std::string_view folder)
    : folder_(folder.empty() ? std::string(".") : ResolvePath(folder).string())
{
    ForEachEntry(folder_.c_str(), [this](int, const dirent& entry) {
        if (entry.d_name[0] != '.')
            names_.emplace_back(entry.d_name);
    });
    if (!folder_.ends_with('/'))
        folder_ += '/';
}

std::vector<SearchRec> FolderListing::Find(std::string_view pattern) const
{
    std::vector<SearchRec> found;
    // Each match is looked up from the open folder, not along its whole path.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return found;
    for (const std::string& name : names_) {
        if (!MatchesMask(name, pattern))
            continue;
        if (auto size = RegularFileSize(name.c_str(), dir))
            found.push_back({name, *size});
    }
    ::close(dir);
    std::sort(found.begin(), found.end(), [](const SearchRec& a, const SearchRec& b) { return a.Name < b.Name; });
    return found;
}

std::optional<int64_t> FileSizeOf(std::string_view path)
{
    return RegularFileSize(ResolvePath(path).c_str());
}

} // namespace k4::platform
