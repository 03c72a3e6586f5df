#include "platform/Processes.h"

#include "platform/ProcessIds.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace k4::platform {

namespace {

bool IsNumber(const char* text)
{
    if (!*text)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

std::string AfterLastSeparator(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::optional<std::string> ExeName(const std::string& folder)
{
    char target[4096];
    const ssize_t length = ::readlink((folder + "/exe").c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target)
        return std::nullopt;
    std::string path(target, static_cast<std::size_t>(length));
    constexpr std::string_view deleted = " (deleted)"; // the file was replaced while running
    if (path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return AfterLastSeparator(path);
}

// The name of the first command line word; nothing for processes without one
// (kernel threads) or that have gone.
std::optional<std::string> CommandName(const std::string& folder)
{
    std::ifstream in(folder + "/cmdline", std::ios::binary);
    std::string first;
    if (!std::getline(in, first, '\0') || first.empty())
        return std::nullopt;
    return AfterLastSeparator(first);
}

} // namespace

std::vector<std::string> ProcessSnapshot()
{
    std::vector<std::string> names;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return names;
    while (const dirent* entry = ::readdir(proc)) {
        if (!IsNumber(entry->d_name))
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        auto name = ExeName(folder);
        if (!name)
            name = CommandName(folder);
        if (name && !name->empty())
            names.push_back(std::move(*name));
    }
    ::closedir(proc);
    return names;
}

uint32_t CurrentProcessId()
{
    return static_cast<uint32_t>(::getpid());
}

bool ProcessHasEnded(uint32_t pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace k4::platform
