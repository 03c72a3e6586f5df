#include "platform/Exceptions.h"
#include "platform/ProgramRun.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace k4::platform {
namespace {

using test::ReadFile;
using test::TempDir;

TEST(ProgramRunTest, ArgumentsArriveAsGivenAndTheExitCodeComesBack)
{
    TempDir dir;
    const std::string out = dir.Str() + "/args";
    // Each argument on its own line: quotes, blanks and ';' reach the program untouched.
    const auto code =
        RunProgramAndWait("sh", {"-c", "printf '%s\\n' \"$@\" > \"$0\"; exit 3", out, "a b", "'; rm x", "{ID}"}, 10000);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ReadFile(out), "a b\n'; rm x\n{ID}\n");
}

TEST(ProgramRunTest, AProgramThatOverrunsIsKilledAndOneThatCannotStartIsAnError)
{
    EXPECT_EQ(RunProgramAndWait("sleep", {"30"}, 200), std::nullopt);
    EXPECT_THROW(RunProgramAndWait("/nonexistent/handler", {}, 1000), EFOpenError);
}

// Whether the process runs: gone, or ended and waiting to be reaped.
bool Runs(const std::string& pid)
{
    const std::string stat = ReadFile("/proc/" + pid + "/stat");
    const auto state = stat.find(") ");
    return state != std::string::npos && stat[state + 2] != 'Z';
}

// The programs an overrunning program started end with it.
TEST(ProgramRunTest, TheWholeProcessGroupEndsAtTheTimeOut)
{
    TempDir dir;
    const std::string pidFile = dir.Str() + "/grandchild";
    EXPECT_EQ(RunProgramAndWait("sh", {"-c", "sleep 300 & echo $! > \"$0\"; wait", pidFile}, 1000), std::nullopt);
    const std::string pid = ReadFile(pidFile).substr(0, ReadFile(pidFile).find('\n'));
    ASSERT_FALSE(pid.empty());
    for (int i = 0; i < 100 && Runs(pid); ++i)
        ::usleep(20000);
    EXPECT_FALSE(Runs(pid)) << "the grandchild " << pid << " outlives the time-out";
    if (Runs(pid))
        ::kill(std::stoi(pid), SIGKILL);
}

} // namespace
} // namespace k4::platform
