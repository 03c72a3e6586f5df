#pragma once
// Reading a folder straight from the system, without a path object per entry:
// for folders of many thousand files.
#include <dirent.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

namespace k4::platform {

// Calls back with the folder's descriptor and each entry but "." and "..".
// Answers why the folder could not be listed: empty when it was, or when there
// is no such folder.
template <class OnEntry>
std::string ForEachEntry(const char* folder, OnEntry onEntry)
{
    DIR* dir = ::opendir(folder);
    if (!dir)
        return errno == ENOENT || errno == ENOTDIR ? std::string() : std::generic_category().message(errno);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            onEntry(::dirfd(dir), *entry);
    }
    ::closedir(dir);
    return {};
}

} // namespace k4::platform
