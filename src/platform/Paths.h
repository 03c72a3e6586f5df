#pragma once
// Paths are built from Windows patterns ("%s\\DuvoroDuzo\\K4Client.INI"). On disk
// both '\' and '/' separate, and a component missing under its exact name is
// matched without regard to case: the installation was named on Windows.
#include "platform/FolderContents.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace k4::platform {

char NativeSeparator();

// The on-disk path that the given path names (see above). A component that does
// not exist at all is kept as written, so the result can name a file to create.
std::filesystem::path ResolvePath(std::string_view path);

bool FileExists(std::string_view path); // a regular file (or a link to one)
bool DirectoryExists(std::string_view path);

// Many paths resolved as ResolvePath resolves them, for one pass (a check
// run): each folder is resolved once and, at the first name missing in it
// under its exact name, listed once, its names folded once; every later miss
// there is a hash lookup. What changes meanwhile may not be seen.
class PathResolver {
public:
    std::filesystem::path Resolve(std::string_view path);
    bool FileExists(std::string_view path); // as FileExists above

private:
    struct Folder {
        std::filesystem::path OnDisk;
        bool Found = true; // false: a component is missing, nothing below it is looked for
    };
    const FoldedNames& Entries(const std::filesystem::path& folder);

    std::unordered_map<std::string, Folder> folders_;      // by the folder as given
    std::unordered_map<std::string, FoldedNames> entries_; // by the folder on disk
};

// Many files of one folder, named as FileExists names them, each looked up
// once (see PathResolver), so that n lookups cost at most n, however many files
// the folder holds.
class FolderLookup {
public:
    explicit FolderLookup(std::string_view folder);
    // A regular file (or a link to one) of that name (a plain file name) in the folder.
    bool FileExists(const std::string& name);

private:
    std::string folder_; // as given, ending in a separator
    PathResolver resolver_;
    std::unordered_map<std::string, bool> answers_;
};

// The path as the system writes it to the user: on Windows each '/' becomes
// '\\'; elsewhere it stays as given.
std::string WithNativeSeparators(std::string_view path);

// The text after the last '\', '/' or ':'.
std::string ExtractFileName(std::string_view path);
// The path with its extension (from the last '.' of the file name) replaced.
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// Deletes a file; false when it did not go (the callers may not look).
bool DeleteFile(std::string_view path);
// The same, with the reason in the system's words when it did not go (on
// Windows "The file is in use by another program", "The file is read-only").
bool DeleteFile(std::string_view path, std::string& reason);
// Creates one folder level; false when it could not be created.
bool CreateDir(std::string_view path);

} // namespace k4::platform
