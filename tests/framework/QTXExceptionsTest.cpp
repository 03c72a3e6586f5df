/*
 * Tests HandleException, which writes a line for an exception to the text log set by
 * SetTextLogPath when its level is high enough. The fixture points the log at a scratch file and
 * clears the path on teardown. It fixes the date and time formats through the environment so the
 * stamps match the patterns. A line holds a stamp, the level, the class name and the message in
 * parentheses, ended by CRLF. A null sender or a null exception fails an assertion and writes
 * nothing.
 */
#include "framework/QTXExceptions.h"

#include "TempDir.h"
#include "framework/QTXLogging.h"

#include <gtest/gtest.h>

#include <regex>

namespace k4 {
namespace {

// A subclass, so the log shows a class name that differs from the base.
K4_DECLARE_EXCEPTION(ETestFailure, EQTXException)

// Points the text log into a scratch folder for the test.
class HandleExceptionTest : public testing::Test {
protected:
    HandleExceptionTest() { SetTextLogPath(log_); }
    // Clearing the path keeps later tests from writing into this test's removed folder.
    ~HandleExceptionTest() override { SetTextLogPath(""); }
    std::string Written() const { return test::ReadFile(log_); }

    test::ScopedEnv date_{"ShortDateFormat", "dd/mm/yyyy"};
    test::ScopedEnv time_{"LongTimeFormat", "hh:nn:ss"};
    test::TempDir dir_;
    // Built from dir_, which is declared earlier and so exists first.
    std::string log_ = (dir_.Path() / "K4Support.log").string();
    // Only its address is passed, as a non-null sender.
    int sender_ = 0;
};

TEST_F(HandleExceptionTest, LogsClassNameAndMessage)
{
    const ETestFailure failure("PostFile answered false");
    HandleException(&sender_, &failure, LogLevel::Error);
    const std::runtime_error foreign("boom");
    HandleException(&sender_, &foreign, LogLevel::Error);
    // The time part is optional in the pattern.
    const std::string stamp = R"(\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?)";
    // An exception from outside the hierarchy is logged under the name Exception with its what()
    // text.
    const std::regex expected(stamp + R"(,Error,ETestFailure \(PostFile answered false\))" + "\r\n" + stamp +
                              R"(,Error,Exception \(boom\))" + "\r\n");
    EXPECT_TRUE(std::regex_match(Written(), expected)) << Written();
}

TEST_F(HandleExceptionTest, EmptyMessageLeavesEmptyParentheses)
{
    const EQTXException empty("");
    HandleException(&sender_, &empty, LogLevel::Error);
    EXPECT_NE(Written().find(",Error,EQTXException ()\r\n"), std::string::npos) << Written();
}

TEST_F(HandleExceptionTest, BelowTheThresholdNothingIsWritten)
{
    const EQTXException e("note");
    // Warning is below the threshold in force, so the log file is not even created.
    HandleException(&sender_, &e, LogLevel::Warning);
    EXPECT_FALSE(std::filesystem::exists(log_));
}

TEST_F(HandleExceptionTest, NullSenderOrExceptionIsAnAssertionAndWritesNothing)
{
    const EQTXException e("x");
    // The message names the source file and a line number; the number itself is not pinned.
    const std::regex assertion(R"(Assertion failure \(QTXExceptions\.cpp, line \d+\))");
    try {
        HandleException(nullptr, &e, LogLevel::Error);
        ADD_FAILURE();
    } catch (const EAssertionFailed& failure) {
        EXPECT_TRUE(std::regex_match(failure.Message(), assertion)) << failure.Message();
    }
    try {
        HandleException(&sender_, nullptr, LogLevel::Error);
        ADD_FAILURE();
    } catch (const EAssertionFailed& failure) {
        EXPECT_TRUE(std::regex_match(failure.Message(), assertion)) << failure.Message();
    }
    EXPECT_FALSE(std::filesystem::exists(log_));
}

} // namespace
} // namespace k4
