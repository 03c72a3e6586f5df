#include "platform/ProcessDeadline.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace k4::platform {
namespace {

using namespace std::chrono_literals;

struct ChildOutcome {
    int ExitCode;
    std::string Output;
    std::chrono::steady_clock::duration Took;
};

// Runs body in a child process with its standard output on a pipe.
ChildOutcome InChild(const std::function<void()>& body)
{
    int pipe[2];
    EXPECT_EQ(::pipe(pipe), 0);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        ::close(pipe[0]);
        body();
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string output;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output, std::chrono::steady_clock::now() - started};
}

TEST(ProcessDeadline, EndsAProcessBlockedWhereItCannotBeInterrupted)
{
    test::TempDir dir;
    const std::string fifo = dir.Str() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe nobody writes to blocks for ever, as a read on a hung share does.
    const ChildOutcome outcome = InChild([&] {
        ProcessDeadline deadline(300ms, "timed out\n", 3);
        ::open(fifo.c_str(), O_RDONLY);
    });
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "timed out\n");
    EXPECT_GE(outcome.Took, 300ms);
    EXPECT_LT(outcome.Took, 10s);
}

TEST(ProcessDeadline, ADisarmedOrEndedDeadlineSaysNothing)
{
    ChildOutcome outcome = InChild([] {
        ProcessDeadline deadline(200ms, "timed out\n", 3);
        deadline.Disarm();
        std::this_thread::sleep_for(400ms);
    });
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(outcome.Output, "");

    // Leaving its scope disarms it, without waiting for the limit.
    outcome = InChild([] { ProcessDeadline deadline(30s, "timed out\n", 3); });
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(outcome.Output, "");
    EXPECT_LT(outcome.Took, 10s);
}

} // namespace
} // namespace k4::platform
