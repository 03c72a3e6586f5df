#include "platform/Exceptions.h"
#include "platform/ProgramRun.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace k4::platform {
namespace {

using test::ReadFile;
using test::TempDir;

TEST(ProgramRunTest, ArgumentsArriveAsGivenAndTheExitCodeComesBack)
{
    TempDir dir;
    const std::string out = dir.Str() + "/args";
    // Each argument on its own line: quotes, blanks and ';' reach the program untouched.
    const auto code = RunProgramAndWait("sh", {"-c", "printf '%s\\n' \"$@\" > \"$0\"; exit 3", out, "a b", "'; rm x", "{ID}"},
                                        10000);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ReadFile(out), "a b\n'; rm x\n{ID}\n");
}

TEST(ProgramRunTest, AProgramThatOverrunsIsKilledAndOneThatCannotStartIsAnError)
{
    EXPECT_EQ(RunProgramAndWait("sleep", {"30"}, 200), std::nullopt);
    EXPECT_THROW(RunProgramAndWait("/nonexistent/handler", {}, 1000), EFOpenError);
}

} // namespace
} // namespace k4::platform
