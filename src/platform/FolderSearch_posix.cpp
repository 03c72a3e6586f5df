#include "platform/FolderSearch.h"

#include "platform/Convert.h"
#include "platform/FolderEntries_posix.h"
#include "platform/Paths.h"

#include <algorithm>
#include <iterator>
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

// A regular file, or a link to one.
bool IsRegularFile(int dir, const dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return entry.d_type == DT_REG;
    struct stat info {};
    return ::fstatat(dir, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

// "*.log": the usual mask is a plain ASCII ending, which a log folder of many
// thousand names tests once per name. An ASCII byte always starts a character,
// so comparing the last bytes is the same as matching character by character.
bool IsAsciiEnding(std::string_view mask)
{
    return mask.size() > 1 && mask[0] == '*' &&
           std::all_of(mask.begin() + 1, mask.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x80 && c != '*' && c != '?';
           });
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask)
{
    if (IsAsciiEnding(mask)) {
        const std::string_view ending = mask.substr(1);
        return name.size() >= ending.size() && SameTextAscii(name.substr(name.size() - ending.size()), ending);
    }
    // Greedy match that backtracks to the last '*' seen.
    std::size_t n = 0, m = 0;
    std::size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        const std::size_t length = Utf8SequenceLength(name, n);
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && mask[m] == '?') {
            ++m;
            n += length;
        } else if (m < mask.size() && mask.size() - m >= length &&
                   SameTextAscii(name.substr(n, length), mask.substr(m, length))) {
            m += length;
            n += length;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = starName += Utf8SequenceLength(name, starName);
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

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
{
    const std::string onDisk = folder.empty() ? std::string(".") : ResolvePath(folder).string();
    ForEachEntry(onDisk.c_str(), [this](int dir, const dirent& entry) {
        if (entry.d_name[0] != '.' && IsRegularFile(dir, entry))
            names_.emplace_back(entry.d_name);
    });
    // Sorted once, so that each pattern's matches come in order.
    std::sort(names_.begin(), names_.end());
}

std::vector<std::string> FolderListing::Find(std::string_view pattern) const
{
    std::vector<std::string> found;
    std::copy_if(names_.begin(), names_.end(), std::back_inserter(found),
                 [pattern](const std::string& name) { return MatchesMask(name, pattern); });
    return found;
}

std::vector<std::string> FindFiles(std::string_view folderAndPattern)
{
    const std::size_t separator = folderAndPattern.find_last_of("\\/");
    std::string_view folder, pattern = folderAndPattern;
    if (separator != std::string_view::npos) {
        folder = folderAndPattern.substr(0, separator == 0 ? 1 : separator);
        pattern = folderAndPattern.substr(separator + 1);
    }
    return FolderListing(folder).Find(pattern);
}

std::optional<int64_t> FileSizeOf(std::string_view path)
{
    return RegularFileSize(ResolvePath(path).c_str());
}

} // namespace k4::platform
