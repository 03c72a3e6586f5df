/*
 * Holds the path helpers that work alike on every system. Existence checks first resolve the path
 * through ResolvePath or a PathResolver, then ask the filesystem. FolderLookup joins names to one
 * folder and remembers each answer, so a repeated name costs one hash lookup.
 */
#include "platform/Paths.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace k4::platform {

namespace {

constexpr std::string_view kSeparators = "\\/";

// A trailing separator names a folder: "present.txt\\" is no file, also
// where the system would overlook the separator.
bool IsRegularFile(const fs::path& path)
{
    std::error_code ec;
    const auto& text = path.native();
    // The trailing separator is checked on the native text, before the filesystem call could
    // ignore it.
    return !text.empty() && kSeparators.find(static_cast<char>(text.back())) == std::string_view::npos &&
           fs::is_regular_file(path, ec);
}

} // namespace

bool FileExists(std::string_view path)
{
    return IsRegularFile(ResolvePath(path));
}

bool DirectoryExists(std::string_view path)
{
    std::error_code ec;
    return fs::is_directory(ResolvePath(path), ec);
}

bool PathResolver::FileExists(std::string_view path)
{
    return IsRegularFile(Resolve(path));
}

FolderLookup::FolderLookup(std::string_view folder) : folder_(folder)
{
    // An empty folder stays empty, so names are taken relative to the current folder.
    if (!folder_.empty() && kSeparators.find(folder_.back()) == std::string::npos)
        folder_ += NativeSeparator();
}

bool FolderLookup::FileExists(const std::string& name)
{
    // Both found and missing answers are remembered.
    const auto known = answers_.find(name);
    if (known != answers_.end())
        return known->second;
    // "." and ".." name folders, and an empty name the folder itself.
    const bool exists = name != "." && name != ".." && !name.empty() && resolver_.FileExists(folder_ + name);
    answers_.emplace(name, exists);
    return exists;
}

std::string WithNativeSeparators(std::string_view path)
{
    std::string native(path);
    if (NativeSeparator() == '\\')
        std::replace(native.begin(), native.end(), '/', '\\');
    return native;
}

std::string ExtractFileName(std::string_view path)
{
    // ':' counts too, so C:file.txt gives file.txt.
    const std::size_t delimiter = path.find_last_of("\\/:");
    return std::string(delimiter == std::string_view::npos ? path : path.substr(delimiter + 1));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension)
{
    // The search stops at the last separator, so "dir.d\file" has no extension and only gains one,
    // while "a\b.ini" with ".bak" gives "a\b.bak".
    const std::size_t dot = path.find_last_of(".\\/:");
    const bool hasExtension = dot != std::string_view::npos && path[dot] == '.';
    return std::string(hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}

} // namespace k4::platform
