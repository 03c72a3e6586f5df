#include "platform/Paths.h"

#include "platform/Win32_win.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace k4::platform {

char NativeSeparator()
{
    return '\\';
}

// Windows itself finds a name without regard to case, and takes '/' for '\'.
fs::path ResolvePath(std::string_view path)
{
    std::wstring wide = Widen(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return fs::path(wide);
}

fs::path PathResolver::Resolve(std::string_view path)
{
    return ResolvePath(path);
}

bool DeleteFile(std::string_view path)
{
    return ::DeleteFileW(ResolvePath(path).c_str()) != 0;
}

bool DeleteFile(std::string_view path, std::string& reason)
{
    const fs::path onDisk = ResolvePath(path);
    if (::DeleteFileW(onDisk.c_str())) {
        reason.clear();
        return true;
    }
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(onDisk.c_str());
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        reason = "The file is in use by another program";
    else if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
             (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        reason = "The file is read-only";
    else
        reason = ErrorText(error);
    return false;
}

bool CreateDir(std::string_view path)
{
    return ::CreateDirectoryW(ResolvePath(path).c_str(), nullptr) != 0;
}

} // namespace k4::platform
