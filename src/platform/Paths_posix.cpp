#include "platform/Paths.h"

#include "platform/Convert.h"

#include <algorithm>
#include <cerrno>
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

// The folder's entries; "." for the current one.
std::shared_ptr<const FolderContents> Listed(const fs::path& folder)
{
    return ListFolder(folder.empty() ? fs::path(".") : folder);
}

// The entry of folder whose name equals name without regard to case; the
// ordinally first one when several do (as FoldedNames finds it).
std::optional<std::string> FindEntryIgnoringCase(const fs::path& folder, std::string_view name)
{
    const auto contents = Listed(folder);
    std::optional<std::string_view> found;
    for (std::size_t i = 0; i < contents->Size(); ++i) {
        const std::string_view candidate = contents->Name(i);
        if (SameTextAscii(candidate, name) && (!found || candidate < *found))
            found = candidate;
    }
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

// Where a resolution stands: the on-disk path so far, and whether every
// component so far was found.
struct Resolution {
    fs::path OnDisk;
    bool Found = true;
};

Resolution Start(std::string_view path)
{
    Resolution resolution;
    if (!path.empty() && kSeparators.find(path.front()) != std::string_view::npos)
        resolution.OnDisk = "/";
    return resolution;
}

// Resolves the components of part onto resolution; findEntry(folder, name)
// finds a name in a folder without regard to case.
template <class FindEntry>
void ResolveComponents(Resolution& resolution, std::string_view part, FindEntry findEntry)
{
    std::size_t pos = 0;
    while (pos < part.size()) {
        std::size_t end = std::min(part.find_first_of(kSeparators, pos), part.size());
        const std::string_view component = part.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty())
            continue;
        if (resolution.Found && !Exists(resolution.OnDisk / component)) {
            if (auto entry = findEntry(resolution.OnDisk, component)) {
                resolution.OnDisk /= *entry;
                continue;
            }
            resolution.Found = false; // nothing below a missing folder can be found
        }
        resolution.OnDisk /= component;
    }
}

// A trailing separator names a folder: "present.txt\\" is no file.
fs::path Finish(Resolution resolution, std::string_view path)
{
    if (!path.empty() && kSeparators.find(path.back()) != std::string_view::npos && resolution.OnDisk != "/")
        resolution.OnDisk /= "";
    return std::move(resolution.OnDisk);
}

} // namespace

char NativeSeparator()
{
    return '/';
}

fs::path ResolvePath(std::string_view path)
{
    Resolution resolution = Start(path);
    ResolveComponents(resolution, path, FindEntryIgnoringCase);
    return Finish(std::move(resolution), path);
}

fs::path PathResolver::Resolve(std::string_view path)
{
    const std::size_t cut = path.find_last_of(kSeparators);
    if (cut == std::string_view::npos)
        return ResolvePath(path);
    auto findEntry = [this](const fs::path& folder, std::string_view name) -> std::optional<std::string> {
        const std::optional<std::string_view> entry = Entries(folder).Find(name);
        return entry ? std::optional<std::string>(*entry) : std::nullopt;
    };
    const std::string_view folderText = path.substr(0, cut + 1);
    auto folder = folders_.find(std::string(folderText));
    if (folder == folders_.end()) {
        Resolution resolution = Start(path);
        ResolveComponents(resolution, folderText, findEntry);
        folder = folders_.emplace(folderText, Folder{std::move(resolution.OnDisk), resolution.Found}).first;
    }
    Resolution resolution{folder->second.OnDisk, folder->second.Found};
    ResolveComponents(resolution, path.substr(cut + 1), findEntry);
    return Finish(std::move(resolution), path);
}

const FoldedNames& PathResolver::Entries(const fs::path& folder)
{
    auto listed = entries_.find(folder.string());
    if (listed == entries_.end())
        listed = entries_.try_emplace(folder.string(), Listed(folder)).first;
    return listed->second;
}

bool DeleteFile(std::string_view path)
{
    return ::unlink(ResolvePath(path).c_str()) == 0;
}

bool DeleteFile(std::string_view path, std::string& reason)
{
    const bool deleted = DeleteFile(path);
    reason = deleted ? "" : std::generic_category().message(errno);
    return deleted;
}

bool CreateDir(std::string_view path)
{
    return ::mkdir(ResolvePath(path).c_str(), 0777) == 0;
}

} // namespace k4::platform
