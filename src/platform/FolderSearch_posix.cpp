#include "platform/FolderSearch.h"

#include "platform/Convert.h"
#include "platform/Paths.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace k4::platform {

namespace {

// Size of a regular file (a link to one included); nothing otherwise.
std::optional<int64_t> RegularFileSize(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<int64_t>(info.st_size);
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask)
{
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
    std::error_code ec;
    for (fs::directory_iterator it(ResolvePath(folder), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind))
            names.push_back(it->path().filename().string());
    }
    return names;
}

std::vector<SearchRec> FindFiles(std::string_view folderAndPattern)
{
    const std::size_t separator = folderAndPattern.find_last_of("\\/");
    std::string_view folder, pattern = folderAndPattern;
    if (separator != std::string_view::npos) {
        folder = folderAndPattern.substr(0, separator == 0 ? 1 : separator);
        pattern = folderAndPattern.substr(separator + 1);
    }
    const fs::path resolved = folder.empty() ? fs::path(".") : ResolvePath(folder);
    std::vector<SearchRec> found;
    std::error_code ec;
    for (fs::directory_iterator it(resolved, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.starts_with('.') || !MatchesMask(name, pattern))
            continue;
        if (auto size = RegularFileSize(it->path()))
            found.push_back({std::move(name), *size});
    }
    std::sort(found.begin(), found.end(),
              [](const SearchRec& a, const SearchRec& b) { return a.Name < b.Name; });
    return found;
}

std::optional<int64_t> FileSizeOf(std::string_view path)
{
    return RegularFileSize(ResolvePath(path));
}

} // namespace k4::platform
