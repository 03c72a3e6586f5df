#pragma once
// Reading a folder straight from the system, without a path object per entry:
// for folders of many thousand files.
#include <dirent.h>

#include <string_view>

namespace k4::platform {

// Calls back with the folder's descriptor and each entry but "." and "..";
// nothing for a folder that cannot be opened.
template <class OnEntry>
void ForEachEntry(const char* folder, OnEntry onEntry)
{
    DIR* dir = ::opendir(folder);
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            onEntry(::dirfd(dir), *entry);
    }
    ::closedir(dir);
}

} // namespace k4::platform
