#include "platform/Paths.h"

#include "platform/Convert.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace k4::platform {

namespace {

constexpr std::string_view kSeparators = "\\/";

bool Exists(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Keeps the ordinally first of the names that differ only in case.
void KeepFirst(std::unordered_map<std::string, std::string>& entries, std::string entry)
{
    auto [it, added] = entries.try_emplace(UpperCaseAscii(entry), entry);
    if (!added && entry < it->second)
        it->second = std::move(entry);
}

// The entries of a folder by their upper-case names.
std::unordered_map<std::string, std::string> ListEntries(const fs::path& folder)
{
    std::unordered_map<std::string, std::string> entries;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        KeepFirst(entries, it->path().filename().string());
    return entries;
}

// The entry of folder whose name equals name without regard to case; the
// ordinally first one when several do (as ListEntries keeps it).
std::optional<std::string> FindEntryIgnoringCase(const fs::path& folder, std::string_view name)
{
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    std::optional<std::string> found;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (SameTextAscii(entry, name) && (!found || entry < *found))
            found = std::move(entry);
    }
    return found;
}

} // namespace

char NativeSeparator() { return '/'; }

fs::path ResolvePath(std::string_view path)
{
    fs::path result;
    if (!path.empty() && kSeparators.find(path.front()) != std::string_view::npos)
        result = "/";
    bool resolving = true;
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = std::min(path.find_first_of(kSeparators, pos), path.size());
        const std::string_view component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty())
            continue;
        if (resolving && !Exists(result / component)) {
            if (auto entry = FindEntryIgnoringCase(result, component)) {
                result /= *entry;
                continue;
            }
            resolving = false; // nothing below a missing folder can be found
        }
        result /= component;
    }
    // A trailing separator names a folder: "present.txt\\" is no file.
    if (!path.empty() && kSeparators.find(path.back()) != std::string_view::npos && result != "/")
        result /= "";
    return result;
}

bool FileExists(std::string_view path)
{
    std::error_code ec;
    return fs::is_regular_file(ResolvePath(path), ec);
}

bool DirectoryExists(std::string_view path)
{
    std::error_code ec;
    return fs::is_directory(ResolvePath(path), ec);
}

FolderLookup::FolderLookup(std::string_view folder) : folder_(ResolvePath(folder)) {}

bool FolderLookup::FileExists(const std::string& name)
{
    const auto known = answers_.find(name);
    if (known != answers_.end())
        return known->second;
    const bool exists = LookUp(name);
    answers_.emplace(name, exists);
    return exists;
}

bool FolderLookup::LookUp(const std::string& name)
{
    std::error_code ec;
    const fs::path exact = folder_ / name;
    if (name.empty() || name == "." || name == ".." || Exists(exact))
        return fs::is_regular_file(exact, ec);
    if (!entries_)
        entries_ = ListEntries(folder_);
    const auto entry = entries_->find(UpperCaseAscii(name));
    return entry != entries_->end() && fs::is_regular_file(folder_ / entry->second, ec);
}

std::string ExtractFileName(std::string_view path)
{
    const std::size_t delimiter = path.find_last_of("\\/:");
    return std::string(delimiter == std::string_view::npos ? path : path.substr(delimiter + 1));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension)
{
    const std::size_t dot = path.find_last_of(".\\/:");
    const bool hasExtension = dot != std::string_view::npos && path[dot] == '.';
    return std::string(hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}

bool DeleteFile(std::string_view path)
{
    return ::unlink(ResolvePath(path).c_str()) == 0;
}

bool CreateDir(std::string_view path)
{
    return ::mkdir(ResolvePath(path).c_str(), 0777) == 0;
}

} // namespace k4::platform
