#include "framework/QTXLogFile.h"

#include "framework/QTXLogging.h"
#include "platform/Exceptions.h"
#include "platform/FileContent.h"
#include "platform/FolderSearch.h"
#include "platform/Paths.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace k4 {

namespace {

std::mutex& RotationMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::mutex& AppendMutex()
{
    static std::mutex mutex;
    return mutex;
}

[[noreturn]] void RaiseLogFileError(const std::string& path, int error)
{
    throw EInOutError("Cannot write to log file " + path + ": " + std::generic_category().message(error));
}

void MoveAside(const std::string& path)
{
    const std::string old = path + ".old";
    if (platform::FileExists(old))
        platform::DeleteFile(old);
    std::error_code ignored;
    std::filesystem::rename(platform::ResolvePath(path), platform::ResolvePath(old), ignored);
}

} // namespace

void AppendLogLine(const std::string& path, std::string_view line)
{
    std::lock_guard lock(AppendMutex());
    // A short write to a regular file means the disk is full: a failure too.
    if (const int error = platform::AppendToFile(path, line))
        RaiseLogFileError(path, error);
}

void RotateLogFile(const std::string& path)
{
    RotateLogFile(path, nullptr);
}

void RotateLogFile(const std::string& path, const std::function<void(bool)>& switchDestination)
{
    std::lock_guard lock(RotationMutex());
    if (platform::FileSizeOf(path).value_or(0) <= LogFileSizeLimit)
        return;
    if (switchDestination)
        switchDestination(false);
    try {
        MoveAside(path);
    } catch (...) {
        if (switchDestination)
            switchDestination(true);
        throw;
    }
    if (switchDestination)
        switchDestination(true);
}

} // namespace k4
