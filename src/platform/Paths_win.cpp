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

bool CreateDir(std::string_view path)
{
    return ::CreateDirectoryW(ResolvePath(path).c_str(), nullptr) != 0;
}

} // namespace k4::platform
