#include "platform/Processes.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace k4::platform {
namespace {

using test::TempDir;

// A copy of sleep under the given name, running until the end of the scope.
class RunningCopy {
public:
    explicit RunningCopy(const std::filesystem::path& exe)
    {
        std::filesystem::copy_file("/bin/sleep", exe);
        std::string program = exe.string(), seconds = "30";
        char* argv[] = {program.data(), seconds.data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    ~RunningCopy()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(ProcessesTest, SnapshotNamesTheRunningExecutable)
{
    TempDir dir;
    RunningCopy client(dir.Path() / "K4Client.exe");
    ASSERT_TRUE(client.Started());
    EXPECT_TRUE(Contains(ProcessSnapshot(), "K4Client.exe"));
}

TEST(ProcessesTest, ReplacedExecutableKeepsItsName)
{
    TempDir dir;
    RunningCopy updater(dir.Path() / "K4Updater.exe");
    ASSERT_TRUE(updater.Started());
    std::filesystem::remove(dir.Path() / "K4Updater.exe"); // the exe link now ends in " (deleted)"
    EXPECT_TRUE(Contains(ProcessSnapshot(), "K4Updater.exe"));
}

} // namespace
} // namespace k4::platform
