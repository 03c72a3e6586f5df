/*
 * Checks the text log and the structured log. Log and LogFmt write entries that reach the
 * threshold, Error in these tests, to the path set by SetTextLogPath. Each line is stamped from
 * the platform clock in the ShortDateFormat and LongTimeFormat set in the environment. A file
 * above 1 MiB is moved to a .old name before the next entry. StructuredLogger writes tab-separated
 * typed lines to a .csl file and holds them while its destination is switched off.
 */
#include "framework/QTXLogging.h"

#include "TempDir.h"
#include "TestDoubles.h"
#include "framework/QTXExceptions.h"
#include "framework/QTXStructuredLog.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <sstream>
#include <thread>

namespace k4 {
namespace {

namespace fs = std::filesystem;

// 1 MiB, 1024 × 1024 bytes, the size at which the logs move aside.
constexpr std::size_t OneMiB = 1048576;

// Splits on \n only, so each line keeps the \r of its \r\n ending, which the expected patterns
// include.
std::vector<std::string> Lines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::istringstream text(test::ReadFile(path));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

// The text log in a scratch folder, dates written as dd/mm/yyyy hh:nn:ss.
class LogOutputTest : public testing::Test {
protected:
    // Every entry of these tests goes into the scratch folder; the destructor empties the path and
    // drops the fixed clock.
    LogOutputTest() { SetTextLogPath(log_.string()); }
    ~LogOutputTest() override
    {
        SetTextLogPath("");
        platform::SetClock(nullptr);
    }

    // Fills the log with size bytes of x so that the limit can be hit exactly.
    void Prefill(std::size_t size) { dir_.Write("K4Support.log", std::string(size, 'x')); }
    std::string Written() const { return test::ReadFile(log_); }

    // Fixes the date and time layout of each line, such as 05/03/2024 13:45:10.
    test::ScopedEnv date_{"ShortDateFormat", "dd/mm/yyyy"};
    test::ScopedEnv time_{"LongTimeFormat", "hh:nn:ss"};
    test::TempDir dir_;
    fs::path log_ = dir_.Path() / "K4Support.log";
    fs::path old_ = dir_.Path() / "K4Support.log.old";
};

TEST_F(LogOutputTest, EntriesBelowTheThresholdAreDropped)
{
    for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning})
        Log("quiet", level);
    // LogFmt keeps the same threshold.
    LogFmt("%s", {"quiet"}, LogLevel::Warning);
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(LogOutputTest, LineHoldsTimeLevelAndTextUnchanged)
{
    // The second stamp falls at midnight, and that line carries the date alone, as 06/03/2024.
    test::FixedClock clock(EncodeDateTime(2024, 3, 5, 13, 45, 10));
    // Commas, braces and quotes in the text are written without quoting or escaping.
    Log("job {A}, block 3, \"failed\"", LogLevel::Error);
    clock.Set(EncodeDateTime(2024, 3, 6));
    LogFmt("%s (%d)", {"EK4Failure_PostFile", 42}, LogLevel::Error);
    EXPECT_EQ(Written(), "05/03/2024 13:45:10,Error,job {A}, block 3, \"failed\"\r\n"
                         "06/03/2024,Error,EK4Failure_PostFile (42)\r\n");
}

TEST_F(LogOutputTest, LevelOutsideTheEnumerationIsAnAssertion)
{
    // -1, 4 and 100 lie outside the four levels numbered 0 to 3.
    for (int bad : {-1, 4, 100}) {
        try {
            Log("x", static_cast<LogLevel>(bad));
            ADD_FAILURE() << bad;
        } catch (const EAssertionFailed& e) {
            // The message names the source file and a line number of any value.
            const std::regex expected(R"(Reached unexpected location in code \(QTXLogging\.cpp, line \d+\))");
            EXPECT_TRUE(std::regex_match(e.Message(), expected)) << e.Message();
        }
        EXPECT_THROW(LevelName(bad), EQTXUnexpectedState);
    }
    EXPECT_FALSE(fs::exists(log_));
    // The four names, in the order of their numbers.
    EXPECT_EQ(LevelName(0) + LevelName(1) + LevelName(2) + LevelName(3), "DebugInfoWarningError");
}

TEST_F(LogOutputTest, FormatErrorWritesNothing)
{
    // A %d given text, and a format wanting two values given one, both fail before anything is
    // written.
    EXPECT_THROW(LogFmt("%d", {"text"}, LogLevel::Error), EConvertError);
    EXPECT_THROW(LogFmt("%s %s", {"one"}, LogLevel::Error), EConvertError);
    EXPECT_FALSE(fs::exists(log_));
}

TEST_F(LogOutputTest, FileOfExactlyOneMiBIsAppendedTo)
{
    // A file of exactly 1 MiB is not above the limit, so the entry is appended and no .old file
    // appears.
    Prefill(OneMiB);
    Log("entry", LogLevel::Error);
    EXPECT_FALSE(fs::exists(old_));
    const std::string text = Written();
    EXPECT_EQ(text.substr(0, OneMiB), std::string(OneMiB, 'x'));
    EXPECT_NE(text.find(",Error,entry\r\n", OneMiB), std::string::npos);
}

TEST_F(LogOutputTest, FileAboveOneMiBMovesAsideReplacingTheOldOne)
{
    // One byte more moves the whole file to .old, replacing the older generation, and the entry
    // starts a new file.
    Prefill(OneMiB + 1);
    dir_.Write("K4Support.log.old", "older generation");
    Log("entry", LogLevel::Error);
    EXPECT_EQ(test::ReadFile(old_), std::string(OneMiB + 1, 'x'));
    const std::vector<std::string> lines = Lines(log_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(",Error,entry\r"), std::string::npos);
}

TEST_F(LogOutputTest, UnwritableLogRaisesInOutErrorNamingThePath)
{
    // The folder does not exist, so the write fails and its error names the path.
    const std::string path = (dir_.Path() / "no such folder" / "K4Support.log").string();
    SetTextLogPath(path);
    try {
        Log("lost", LogLevel::Error);
        ADD_FAILURE();
    } catch (const EInOutError& e) {
        EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
    }
}

// Entries "T<thread>#<n>" from two threads; returns the entry lines found in the
// given files, checking that every line is whole.
std::vector<std::string> WriteFromTwoThreads(const std::vector<fs::path>& files)
{
    // Two threads of 2000 entries make the 4000 entries that ExpectEveryEntryOnce counts.
    constexpr int PerThread = 2000;
    std::atomic<int> failures{0};
    auto writer = [&](int thread) {
        for (int n = 0; n < PerThread; ++n) {
            try {
                Log("T" + std::to_string(thread) + "#" + std::to_string(n), LogLevel::Error);
            } catch (...) {
                ++failures;
            }
        }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);

    // The time part is optional, for stamps at midnight; the trailing \r is what Lines leaves.
    const std::regex entry(R"(\d\d/\d\d/\d{4}( \d\d:\d\d:\d\d)?,Error,T[12]#\d+\r)");
    std::vector<std::string> entries;
    for (const fs::path& file : files) {
        for (const std::string& line : Lines(file)) {
            if (line.find(",Error,") == std::string::npos)
                continue; // the prefilled part
            EXPECT_TRUE(std::regex_match(line, entry)) << line;
            // Keeps the text after ",Error,", which is 7 characters long.
            entries.push_back(line.substr(line.find(",Error,") + 7));
        }
    }
    return entries;
}

// Each thread's entries are all there, once each and in the thread's order.
void ExpectEveryEntryOnce(const std::vector<std::string>& entries)
{
    ASSERT_EQ(entries.size(), 4000u);
    // Indexed by thread number 1 or 2; element 0 is unused.
    int next[3] = {0, 0, 0};
    for (const std::string& text : entries) {
        // The digit after T is the thread number.
        const int thread = text[1] - '0';
        EXPECT_EQ(text, "T" + std::to_string(thread) + "#" + std::to_string(next[thread]) + "\r");
        ++next[thread];
    }
}

TEST_F(LogOutputTest, TwoThreadsLoseNoEntry)
{
    ExpectEveryEntryOnce(WriteFromTwoThreads({log_}));
    EXPECT_FALSE(fs::exists(old_));
}

TEST_F(LogOutputTest, TwoThreadsLoseNoEntryAcrossARotation)
{
    // Close enough to 1 MiB that the file moves aside once, early; the new file
    // then stays far below the limit, so both generations hold every entry.
    std::string filler;
    // Whole filler lines keep the moved-aside file splittable into lines, none of which holds
    // ,Error,.
    while (filler.size() < OneMiB - 2000)
        filler += "filler\r\n";
    dir_.Write("K4Support.log", filler);
    ExpectEveryEntryOnce(WriteFromTwoThreads({old_, log_}));
    EXPECT_TRUE(fs::exists(old_));
    // The moved-aside file begins with the filler unchanged.
    EXPECT_EQ(test::ReadFile(old_).substr(0, filler.size()), filler);
}

TEST(StructuredLogger, SendsTypedLinesAndHoldsThemWhileSwitchedOff)
{
    test::ScopedEnv date("ShortDateFormat", "dd/mm/yyyy");
    test::ScopedEnv time("LongTimeFormat", "hh:nn:ss");
    test::FixedClock clock(EncodeDateTime(2024, 3, 5, 8, 0, 1));
    test::TempDir dir;
    // The folder is given with a trailing slash, followed by the base name; the destination is
    // that name with .csl added.
    StructuredLogger logger(dir.Str() + "/", "K4Support");
    const fs::path csl = dir.Path() / "K4Support.csl";
    EXPECT_EQ(logger.DestinationPath(), csl.string());

    // The line is the type, a tab, the stamp, a tab and the text; a comma in the text needs no
    // quoting.
    logger.Send(2, "first, with a comma");
    logger.SetDestinationActive(false);
    // While the destination is off, this entry is held rather than written.
    logger.Send(1, "held");
    EXPECT_EQ(test::ReadFile(csl), "2\t05/03/2024 08:00:01\tfirst, with a comma\r\n");
    // Switching the destination back on writes the held entry after the first.
    logger.SetDestinationActive(true);
    EXPECT_EQ(test::ReadFile(csl), "2\t05/03/2024 08:00:01\tfirst, with a comma\r\n"
                                   "1\t05/03/2024 08:00:01\theld\r\n");
    platform::SetClock(nullptr);
}

TEST(StructuredLogger, EntryMovesTheDestinationAsideAboveOneMiB)
{
    test::TempDir dir;
    StructuredLogger logger(dir.Str() + "/", "K4Support");
    dir.Write("K4Support.csl", std::string(OneMiB + 1, 'x'));
    // Error maps to message type 2; the .csl above 1 MiB is moved to .csl.old first.
    SendStructuredEntry(logger, StructuredMessageType(LogLevel::Error), "after");
    EXPECT_EQ(fs::file_size(dir.Path() / "K4Support.csl.old"), OneMiB + 1);
    EXPECT_EQ(Lines(dir.Path() / "K4Support.csl").size(), 1u);
    // Debug, Info and Warning map to 8, 0 and 1.
    EXPECT_EQ(StructuredMessageType(LogLevel::Debug), 8);
    EXPECT_EQ(StructuredMessageType(LogLevel::Info), 0);
    EXPECT_EQ(StructuredMessageType(LogLevel::Warning), 1);
}

// In a fresh process, so that the installed answer is asked anew: with
// K4_CODESITE_DIR naming a folder, an entry goes to K4Support.csl there and no
// text log is written.
[[noreturn]] void LogWithCodeSiteFolder()
{
    // Stays 1 unless every check passes; the inner block ends the folder and the variable before
    // exit.
    int result = 1;
    {
        test::TempDir dir;
        test::ScopedEnv codeSite("K4_CODESITE_DIR", dir.Str().c_str());
        SetTextLogPath((dir.Path() / "text.log").string());
        Log("to the structured log", LogLevel::Error);
        const std::string csl = test::ReadFile(dir.Path() / "K4Support.csl");
        if (StructuredLoggingInstalled() && csl.rfind("2\t", 0) == 0 &&
            csl.find("\tto the structured log\r\n") != std::string::npos && !fs::exists(dir.Path() / "text.log"))
            result = 0;
    }
    std::exit(result);
}

TEST(StructuredLoggerDeathTest, InstalledWhenItsFolderExists)
{
    // The threadsafe style runs the test binary again for the child, so the logger's setup runs
    // fresh there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LogWithCodeSiteFolder(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace k4
