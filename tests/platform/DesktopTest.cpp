/*
 * Checks that Desktop().Open hands a target to the program named by K4_OPEN_COMMAND, and how
 * failures reach the user. A fixture installs a shell-script opener that records its arguments
 * into a file, and the tests poll for that file. When the opener starts but exits non-zero, the
 * failure comes later through the handler set by SetOpenFailureHandler. When the opener cannot be
 * started at all, Open throws EInOutError at once. A RecordingDesktop object takes the calls only
 * while it is alive.
 */
#include "platform/Desktop.h"
#include "platform/Exceptions.h"

#include "TempDir.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace k4::platform {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;

// Polls for a file that a started program writes; a functional wait, no timing.
bool AppearsWithin(const std::filesystem::path& file, std::chrono::seconds limit)
{
    // Fixed deadline; the loop returns false once it passes without the file showing up.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // The file must also be non-empty, so a file that has been created but not yet written
        // does not count.
        if (std::filesystem::exists(file) && !ReadFile(file).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The opener writes to "$0.tmp" and then renames it to "opened", so "opened" only ever appears
// with its full text.
class DesktopTest : public ::testing::Test {
protected:
    // An opener that writes its arguments, one per line, to "opened".
    DesktopTest()
        : opener_(dir_.Write("opener", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\n"
                                       "mv \"$0.tmp\" \"$(dirname \"$0\")/opened\"\n")),
          env_("K4_OPEN_COMMAND", opener_.c_str())
    {
        // Makes the script executable for its owner, which starting it needs.
        std::filesystem::permissions(opener_, std::filesystem::perms::owner_all);
    }
    std::string Opened() { return ReadFile(dir_.Path() / "opened"); }

    // Members are initialized in the order they are declared: opener_ needs dir_ to exist first,
    // and env_ needs opener_'s text.
    TempDir dir_;
    std::string opener_;
    ScopedEnv env_;
};

TEST_F(DesktopTest, StartsTheOpenerWithTheTargetAsItsOneArgument)
{
    // Spaces, "&" and "$(id)" must arrive unchanged as a single argument, with no shell splitting
    // or expansion.
    Desktop().Open("https://example.org/a b?x=1&y=$(id)");
    ASSERT_TRUE(AppearsWithin(dir_.Path() / "opened", std::chrono::seconds(10)));
    // printf puts each argument on its own line, so exactly one line means exactly one argument.
    EXPECT_EQ(Opened(), "https://example.org/a b?x=1&y=$(id)\n");
}

// An opener that starts but cannot open the target says so only by its exit
// status; that reason reaches whoever listens.
TEST_F(DesktopTest, AnOpenerThatEndsInFailureIsReportedWithItsStatus)
{
    const std::string failing = dir_.Write("failing", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
    ScopedEnv env("K4_OPEN_COMMAND", failing.c_str());
    std::promise<std::string> told;
    SetOpenFailureHandler([&told](const std::string& text) { told.set_value(text); });
    Desktop().Open("https://example.org/report");
    std::future<std::string> text = told.get_future();
    const bool reported = text.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // The handler is cleared before any ASSERT can return, so it never outlives the promise it
    // captures by reference.
    SetOpenFailureHandler({});
    ASSERT_TRUE(reported);
    EXPECT_EQ(text.get(), "Could not open \"https://example.org/report\": \"" + failing +
                              "\" ended with status 3. Install a program that opens it, or set the environment "
                              "variable K4_OPEN_COMMAND.");
}

TEST_F(DesktopTest, OpensAFileByItsOnDiskName)
{
    const std::string file = dir_.Write("Logs/K4Client.log", "x");
    // Backslashes and different letter case are used, yet the opener must receive the real on-disk
    // path.
    Desktop().Open(dir_.Str() + "\\LOGS\\k4client.LOG");
    ASSERT_TRUE(AppearsWithin(dir_.Path() / "opened", std::chrono::seconds(10)));
    EXPECT_EQ(Opened(), file + "\n");
}

TEST_F(DesktopTest, TargetIsNeverTakenForAnOption)
{
    Desktop().Open("--help");
    ASSERT_TRUE(AppearsWithin(dir_.Path() / "opened", std::chrono::seconds(10)));
    // The "./" prefix keeps the opener from reading the target as an option.
    EXPECT_EQ(Opened(), "./--help\n");
}

// The file is written; the user must learn that it was not opened, and how
// to name an opener.
TEST(DesktopFailureTest, AnOpenerThatCannotBeStartedIsReported)
{
    test::TempDir dir;
    const std::string notExecutable = dir.Write("opener", "#!/bin/sh\n"); // no execute right
    // Two cases: a path that does not exist, and a script without execute permission. Both fail
    // synchronously, unlike a non-zero exit status.
    for (const std::string& command : {std::string("/nonexistent/k4-opener"), notExecutable}) {
        ScopedEnv env("K4_OPEN_COMMAND", command.c_str());
        try {
            Desktop().Open("/tmp/K4/report.xml");
            ADD_FAILURE() << "no error for " << command;
        } catch (const EInOutError& e) {
            const std::string message = e.Message();
            // rfind(..., 0) == 0 checks that the message starts with this prefix.
            EXPECT_EQ(message.rfind("Cannot open \"/tmp/K4/report.xml\": the program \"" + command + "\"", 0), 0u)
                << message;
            EXPECT_NE(message.find("K4_OPEN_COMMAND"), std::string::npos);
        }
    }
}

TEST(DesktopReplaceTest, ReplacedOpenerReceivesTheCalls)
{
    const IDesktop* recorderAddress;
    {
        test::RecordingDesktop recorder;
        recorderAddress = &recorder;
        Desktop().Open("x");
        EXPECT_EQ(recorder.Opened, std::vector<std::string>{"x"});
    }
    // Once the recorder is destroyed, Desktop() no longer returns it.
    EXPECT_NE(&Desktop(), recorderAddress);
}

} // namespace
} // namespace k4::platform
