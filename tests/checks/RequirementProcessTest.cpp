/*
 * Checks IsProcessRunning and EvaluateProcess against a real process. On POSIX a copy of
 * /bin/sleep is started under the name K4Client.exe and lives for the whole test, and the fixture
 * asserts that it started. On Windows the fixture skips every test.
 */
#include "checks/Requirements.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <spawn.h>
#include <csignal>
#include <sys/wait.h>

// Handed to posix_spawn so that the child gets the test's own environment.
extern char** environ;
#endif

namespace k4 {
namespace {

using test::TempDir;

#ifdef _WIN32
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_SKIP() << "runs a copy of /bin/sleep as K4Client.exe with posix_spawn"; }
};
#else
// A copy of sleep running under the name K4Client.exe for the test's length.
class RunningK4Client {
public:
    RunningK4Client()
    {
        const std::string exe = dir.Str() + "/K4Client.exe";
        std::filesystem::copy_file("/bin/sleep", exe);
        char arg0[] = "K4Client.exe";
        char arg1[] = "60";
        char* argv[] = {arg0, arg1, nullptr};
        // A failed spawn leaves pid_ at -1, which Started reports and SetUp turns into a failed
        // assertion.
        if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    ~RunningK4Client()
    {
        // Kills and reaps the child here, before dir, which is destroyed after this body, removes
        // its executable.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }

private:
    TempDir dir;
    pid_t pid_ = -1;
};

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(client.Started()); }
    RunningK4Client client;
};
#endif

// From the cases: a Windows or POSIX path and a drive prefix are stripped and case is ignored. An
// exact search needs the ".exe" as well, while a non-exact one also matches a prefix of the name.
// An empty name, or one that is only a folder, matches nothing.
TEST_F(ProcessTest, NameMatchesWithoutPathOrCase)
{
    const struct {
        const char* search;
        bool exactOnly;
        bool running;
    } cases[] = {
        {"k4client", false, true},
        {"K4CLIENT.EXE", true, true},
        {"C:\\Program Files\\DuvoroDuzo\\K4Client.exe", true, true},
        {"/usr/local/bin/k4client.exe", true, true},
        {"C:K4Client.exe", true, true},
        {"K4", false, true},
        {"K4", true, false},
        {"k4client", true, false},
        {"K4Client.exe.old", false, false},
        {"", false, false},
        {"C:\\Program Files\\", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProcessRunning(c.search, c.exactOnly), c.running) << c.search << " " << c.exactOnly;
}

TEST_F(ProcessTest, EvaluateProcessUsesPrefixMatch)
{
    ProcessSnapshot processes;
    // "K4Client" is only a prefix of K4Client.exe. A running process gives code 0 and an empty
    // Action; a missing one gives code 2 and keeps the requirement's action.
    ThcProcessReq running{"Process", "Client", "K4Client", "", "Start the client", 0};
    EvaluateProcess(running, processes);
    EXPECT_EQ(running.ResultText, "Running");
    EXPECT_EQ(running.ResultCode, 0);
    EXPECT_EQ(running.Action, "");

    ThcProcessReq stopped{"Process", "Other", "NoSuchK4Process", "", "Start it", 0};
    EvaluateProcess(stopped, processes);
    EXPECT_EQ(stopped.ResultText, "Not running");
    EXPECT_EQ(stopped.ResultCode, 2);
    EXPECT_EQ(stopped.Action, "Start it");
}

} // namespace
} // namespace k4
