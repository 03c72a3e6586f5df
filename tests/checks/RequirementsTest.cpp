/*
 * Drives LoadRequirements on checks files written into a TempDir and reads the rows it adds to
 * cdsHealthCheck back as Row values. The tests check the returned caption, the order and content
 * of rows, group defaults, and logging levels from OrvaneLogging.INI. They also cover unreadable
 * and held checks files and the error that a bad path pattern raises. ExpandPath and
 * CompareVersionText are checked on their own.
 */
#include "checks/Requirements.h"

#include "model/dmK4Support.h"
#include "platform/Exceptions.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "HeldFile_win.h"
#else
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <vector>

namespace k4 {
namespace {

using test::ScopedEnv;
using test::TempDir;

// A requirement row in text form; LoggingLevel "" when not set.
struct Row {
    std::string Group, Name, ResultText;
    int Result;
    std::string Resolution, LoggingLevel;
    // Defaulted equality lets whole row lists be compared with EXPECT_EQ, and PrintTo below makes
    // a mismatch print field by field.
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << "{" << r.Group << "|" << r.Name << "|" << r.ResultText << "|" << r.Result << "|" << r.Resolution << "|"
        << r.LoggingLevel << "}";
}

class LoadRequirementsTest : public ::testing::Test {
protected:
    std::string Load(std::string_view checks)
    {
        dir.Write("K4Support.INI", checks);
        return LoadRequirements(ChecksFile(), data.cdsHealthCheck);
    }
    std::string ChecksFile() const { return dir.Str() + "/K4Support.INI"; }
    std::vector<Row> Rows() const
    {
        const DataSet& cds = data.cdsHealthCheck;
        std::vector<Row> rows;
        // Columns 0 to 5 in order are group, name, result text, result, resolution and logging
        // level; Text gives "" for an unset value.
        for (int r = 0; r < cds.RecordCount(); ++r)
            rows.push_back(
                {cds.Text(r, 0), cds.Text(r, 1), cds.Text(r, 2), cds.Integer(r, 3), cds.Text(r, 4), cds.Text(r, 5)});
        return rows;
    }

    TempDir dir;
    ScopedEnv programFiles{"ProgramFiles", dir.Str().c_str()};
    ScopedEnv windir{"windir", dir.Str().c_str()};
    TdataK4Support data;
};

TEST_F(LoadRequirementsTest, MissingChecksFileGivesDefaultCaptionAndNoRows)
{
    EXPECT_EQ(LoadRequirements(ChecksFile(), data.cdsHealthCheck), "Orvane Application Dashboard");
    EXPECT_EQ(data.cdsHealthCheck.RecordCount(), 0);
}

// A checks file there that cannot be read gives a failed row naming it, not
// a run that is silently shorter.
TEST_F(LoadRequirementsTest, AChecksFileThatCannotBeReadIsAFailedRowNamingIt)
{
    // A folder at the checks file's path: something is there, but it cannot be read as a file.
    std::filesystem::create_directory(ChecksFile());
    EXPECT_EQ(LoadRequirements(ChecksFile(), data.cdsHealthCheck), "Orvane Application Dashboard");
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Group, "Checks file");
    EXPECT_EQ(rows[0].Name, ChecksFile());
    EXPECT_EQ(rows[0].ResultText.rfind("Cannot open file \"" + ChecksFile() + "\". ", 0), 0u) << rows[0].ResultText;
    EXPECT_EQ(rows[0].Result, 2);
    EXPECT_NE(rows[0].Resolution, "");
}

#ifdef _WIN32
TEST_F(LoadRequirementsTest, AChecksFileAnotherProgramHoldsIsWaitedForBrieflyThenAFailedRow)
{
    Load("[1]\nName=Marker\nType=2\nPath=%s\\absent\n");
    // HeldFile keeps the checks file open for the rest of the test; the load must give the same
    // failed row as an unreadable file.
    const test::HeldFile editor(ChecksFile(), "-");
    // The row left by the earlier Load is emptied so that only the held file's row is counted.
    data.cdsHealthCheck.EmptyDataSet();
    LoadRequirements(ChecksFile(), data.cdsHealthCheck);
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Group, "Checks file");
    EXPECT_EQ(rows[0].ResultText.rfind("Cannot open file \"" + ChecksFile() + "\". ", 0), 0u) << rows[0].ResultText;
}
#endif

TEST_F(LoadRequirementsTest, SectionsAreReadInOrderUntilTheFirstWithoutName)
{
    dir.Write("Vellix/present.dat", "x");
    const std::string caption = Load(R"([Application]
Caption=Practice dashboard
[1]
Name=Data file
Type=2
Path=%s\Vellix\present.dat
Action=Reinstall
[2]
Name=Unknown kind
Type=5
[3]
Name=Not a number
Type=two
[4]
Name=Data file
Type=2
Group=Files
Path=%s\Vellix\absent.dat
Action=Reinstall Vellix
[5]
Type=2
[6]
Name=After the gap
Type=2
)");
    // Traced: [2] with Type 5 and [3] with Type "two" give no row. [5] has no Name, so reading
    // stops there and [6] is never reached. The present file's row drops its Action because its
    // result is 0.
    EXPECT_EQ(caption, "Practice dashboard");
    // Last section first; a repeated name gives a second row.
    EXPECT_EQ(Rows(), (std::vector<Row>{
                          {"Files", "Data file", "Missing", 2, "Reinstall Vellix", ""},
                          {"", "Data file", "Present", 0, "", ""},
                      }));
}

TEST_F(LoadRequirementsTest, AFilePathWithATrailingSeparatorNamesAFolder)
{
    dir.Write("DuvoroDuzo/present.txt", "x");
    // The trailing "\\" makes the path name a folder, so the existing present.txt counts as
    // "Missing".
    Load("[1]\nName=Marker\nType=2\nPath=%s\\DuvoroDuzo\\present.txt\\\n");
    EXPECT_EQ(Rows(), (std::vector<Row>{{"", "Marker", "Missing", 2, "", ""}}));
}

// The logging settings may be a large file: one reading serves every row.
TEST_F(LoadRequirementsTest, TheLoggingSettingsAreReadOncePerRun)
{
#ifdef _WIN32
    GTEST_SKIP() << "counts the opens of the settings file with inotify, which Windows does not have";
#else
    const std::string settings = dir.Write("OrvaneLogging.INI", "[Binary 7]\r\nLevel=1\r\n");
    std::string checks;
    for (int n = 1; n <= 20; ++n)
        checks += "[" + std::to_string(n) + "]\nName=Binary " + std::to_string(n) + "\nType=1\nPath=%s\\b.exe\n";
    dir.Write("K4Support.INI", checks);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, settings.c_str(), IN_OPEN), 0);
    LoadRequirements(ChecksFile(), data.cdsHealthCheck);
    int opens = 0;
    alignas(inotify_event) char events[4096];
    // Reads every queued event without blocking; each event takes sizeof(inotify_event) plus its
    // name length and counts as one open.
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;
             at += static_cast<ssize_t>(sizeof(inotify_event)) + reinterpret_cast<inotify_event*>(events + at)->len)
            ++opens;
    ::close(watch);
    EXPECT_EQ(opens, 1);
    ASSERT_EQ(data.cdsHealthCheck.RecordCount(), 20);
    // Rows run last section first, so Binary n is at index 20 - n: Binary 7 is row 13.
    EXPECT_EQ(Rows()[13].LoggingLevel, "3"); // Binary 7, "Level=1" is Error
#endif
}

TEST_F(LoadRequirementsTest, GroupDefaultsAndLoggingLevelPerKind)
{
    dir.Write("OrvaneLogging.INI", "[Dashboard]\r\nLevel=4\r\n[Lister]\r\nLevel=1\r\n");
    Load(R"([1]
Name=Dashboard
Type=1
Path=%s\absent.exe
[2]
Name=Lister
Type=1
Group=Components
Path=%s\absent.exe
[3]
Name=Unconfigured
Type=1
Path=%s\absent.exe
[4]
Name=Lister
Type=2
Path=%s\absent.txt
[5]
Name=Lister
Type=3
Search=
)");
    // Reading the rows last first: [5], Type 3, is a process row in group "Process", and its empty
    // search gives "Not running". [4], Type 2, has group "". The Type-1 rows default to
    // "Component" and take their level from the settings: none gives "-1", Level=1 gives "3" and
    // Level=4 gives "0".
    EXPECT_EQ(Rows(), (std::vector<Row>{
                          {"Process", "Lister", "Not running", 2, "", ""},
                          {"", "Lister", "Missing", 2, "", ""},
                          {"Component", "Unconfigured", "Missing", 2, "", "-1"},
                          {"Components", "Lister", "Missing", 2, "", "3"},
                          {"Component", "Dashboard", "Missing", 2, "", "0"},
                      }));
    // The process and file rows hold no logging value at all, which Text shows as "".
    for (int r : {0, 1})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(data.cdsHealthCheck.Value(r, 5)));
}

TEST_F(LoadRequirementsTest, BadPathPatternEndsTheRunKeepingEarlierRows)
{
    dir.Write("K4Support.INI", R"([Application]
Caption=Before the fault
[1]
Name=Good
Type=2
Path=%s\absent
[2]
Name=Bad
Type=2
Path=%s\Vellix\%s
[3]
Name=Never
Type=2
)");
    std::string caption;
    try {
        // The callback receives the caption before the failing section is read, so it is set even
        // though LoadRequirements throws.
        LoadRequirements(ChecksFile(), data.cdsHealthCheck, [&](const std::string& c) { caption = c; });
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // The pattern as the file writes it, and where it is written.
        EXPECT_EQ(e.Message(), "No argument for format '%s\\Vellix\\%s' (Path of section [2] of " + ChecksFile() + ")");
    }
    EXPECT_EQ(caption, "Before the fault");
    // The row from [1] stays, and [3] is never read.
    EXPECT_EQ(Rows(), (std::vector<Row>{{"", "Good", "Missing", 2, "", ""}}));
}

TEST(ExpandPathTest, ProgramFilesIsTheOneTextArgument)
{
    {
        ScopedEnv unset("ProgramFiles", nullptr);
        // With ProgramFiles unset, "%s" expands to nothing; backslashes come out as the native
        // separator.
        EXPECT_EQ(ExpandPath("%s\\x"), test::Native("/x"));
    }
    ScopedEnv programFiles("ProgramFiles", "/opt/pf");
    EXPECT_EQ(ExpandPath("%s\\Duvoro Duzo\\a.exe"), "/opt/pf" + test::Native("/Duvoro Duzo/a.exe"));
    // "%%" gives a single "%" and a pattern without "%" comes back unchanged, while "%d" or a
    // second "%s" throws EConvertError.
    EXPECT_EQ(ExpandPath("\\fixed\\100%%"), test::Native("/fixed/100%"));
    EXPECT_EQ(ExpandPath("/no/argument"), "/no/argument");
    EXPECT_THROW(ExpandPath("%d\\x"), EConvertError);
    EXPECT_THROW(ExpandPath("%s\\%s"), EConvertError);
}

TEST(CompareVersionTextTest, PlainTextOrder)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"2.10.0.0", "2.9.0.0", -1}, // digits are not numbers
        {"5.1", "5.1.0", -1},        // a prefix is the smaller
        {"2.11.0.0", "2.11.0.0", 0}, {"", "", 0}, {"1.0", "", 1}, {"Value Not Available", "9.9", 1},
        {"1.0\xC3\xA9", "1.0z", 1}, // character codes, not signed bytes
    };
    for (const auto& c : cases) {
        const int r = CompareVersionText(c.a, c.b);
        // Only the sign of the result is compared, so any magnitude is accepted.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

} // namespace
} // namespace k4
