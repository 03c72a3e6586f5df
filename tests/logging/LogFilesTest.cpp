/*
 * Tests how log files under the folder named by ProgramFiles are listed into a data set, ranked
 * per group, described, opened and deleted, and how a component's logging level is written to an
 * INI file. Each fixture points an environment variable at a fresh temporary folder, writes files
 * into it, then calls FillLogFiles, which must run before the row-based calls (CurrentLogFilePath,
 * DeleteCurrentLogFile, EditCurrentLogFile, LogFileFacts) read the current row. Deletes go through
 * a scripted prompt and opens through a recording desktop, so the tests check the questions asked
 * and the paths opened. results keeps each group's worst Result, and -1 stands for a group with no
 * row.
 */
#include "logging/LogFiles.h"

#include "framework/QTXExceptions.h"
#include "model/dmK4Support.h"
#include "platform/Desktop.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/System.h"

#include "ImmutableFolder.h"
#include "TempDir.h"
#include "TestDoubles.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "HeldFile_win.h"
#endif

#include <filesystem>
#include <fstream>
#include <vector>

namespace k4 {
namespace {

using test::Native;
using test::RecordingDesktop;
using test::ScopedEnv;
using test::ScriptedPrompt;
using test::TempDir;

// One listed row, in the column order the data set holds: group, file name, full path and result.
// The defaulted == lets a whole list be compared in one EXPECT_EQ.
struct Row {
    std::string Group, Name, Text;
    int Result;
    bool operator==(const Row&) const = default;
};

class LogFilesTest : public ::testing::Test {
protected:
    // Reads columns 0 to 3 of every record by index, so a change in the data set's column order
    // shows up here as a mismatch.
    std::vector<Row> Rows() const
    {
        const DataSet& cds = data.cdsLogging;
        std::vector<Row> rows;
        for (int r = 0; r < cds.RecordCount(); ++r)
            rows.push_back({cds.Text(r, 0), cds.Text(r, 1), cds.Text(r, 2), cds.Integer(r, 3)});
        return rows;
    }
    void Fill() { FillLogFiles(data.cdsLogging, results); }
    // The group's entry must hold an int64_t; std::get throws std::bad_variant_access for any
    // other type, which fails the test.
    int Worst(std::string_view group)
    {
        const Variant v = results.GetValue(group);
        return static_cast<int>(std::get<int64_t>(v));
    }

    // Members initialize in declaration order, so dir exists before programFiles points
    // ProgramFiles at it and before client and vellix read its string.
    TempDir dir;
    ScopedEnv programFiles{"ProgramFiles", dir.Str().c_str()};
    const std::string client = Native(dir.Str() + "/DuvoroDuzo/K4/Client");
    const std::string vellix = Native(dir.Str() + "/DuvoroDuzo/Vellix");
    TdataK4Support data;
    TVariantIndex results;
};

// Worked case: crash.elf in K4/Client gives "Eureka Log" with 2, trace.csl in Vellix gives
// "CodeSite" with 0, and "Other", with no file, reads -1.
TEST_F(LogFilesTest, KindAndFolderGiveGroupAndResult)
{
    dir.Write("DuvoroDuzo/K4/Client/crash.elf", "x");
    dir.Write("DuvoroDuzo/Vellix/trace.csl", "x");
    Fill();

    // The row added last stands first.
    EXPECT_EQ(Rows(), (std::vector<Row>{
                          {"CodeSite", "trace.csl", Native(vellix + "/trace.csl"), 0},
                          {"Eureka Log", "crash.elf", Native(client + "/crash.elf"), 2},
                      }));
    EXPECT_EQ(Worst("Eureka Log"), 2);
    EXPECT_EQ(Worst("CodeSite"), 0);
    EXPECT_EQ(Worst("Other"), -1);
}

// The expected order follows from rows being added in front: the Client folder is scanned before
// Vellix and, within each folder, the .elf, .csl and .log patterns in turn. b.LOG is expected
// above a.log, so it was added after it.
TEST_F(LogFilesTest, EveryFolderAndPatternInOrder)
{
    for (const char* name : {"a.elf", "a.csl", "a.log"}) {
        dir.Write(std::string("DuvoroDuzo/K4/Client/") + name, "x");
        dir.Write(std::string("DuvoroDuzo/Vellix/") + name, "x");
    }
    dir.Write("DuvoroDuzo/K4/Client/b.LOG", "x"); // patterns ignore case
    Fill();

    EXPECT_EQ(Rows(), (std::vector<Row>{
                          {"Other", "a.log", Native(vellix + "/a.log"), 1},
                          {"CodeSite", "a.csl", Native(vellix + "/a.csl"), 0},
                          {"Eureka Log", "a.elf", Native(vellix + "/a.elf"), 2},
                          {"Other", "b.LOG", Native(client + "/b.LOG"), 1},
                          {"Other", "a.log", Native(client + "/a.log"), 1},
                          {"CodeSite", "a.csl", Native(client + "/a.csl"), 1},
                          {"Eureka Log", "a.elf", Native(client + "/a.elf"), 2},
                      }));
    // a.csl scores 1 in the Client folder but 0 in Vellix, so the group's worst is the Client
    // row's 1.
    EXPECT_EQ(Worst("CodeSite"), 1);
}

TEST_F(LogFilesTest, OnlyPlainVisibleFilesAreListed)
{
    // A dot-named file and a folder named like a log must both be skipped, leaving no rows.
    dir.Write("DuvoroDuzo/K4/Client/.hidden.log", "x");
    std::filesystem::create_directories(client + "/folder.log");
    Fill();
    EXPECT_TRUE(Rows().empty());

    dir.Write("DuvoroDuzo/K4/Client/shown.log", "x");
    Fill(); // a refill replaces the rows
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].Name, "shown.log");
}

// A folder the user may not list is a Warning that names it and says why,
// never the empty list of a folder without logs; its row has no file to
// delete, and Edit opens the folder.
TEST_F(LogFilesTest, AFolderThatCannotBeListedIsARowSayingWhy)
{
    dir.Write("DuvoroDuzo/K4/Client/crash.elf", "x");
    dir.Write("DuvoroDuzo/Vellix/x.log", "x");
    test::Unprivileged user({dir.Path()});
    if (!user.Held())
        GTEST_SKIP() << "wine runs as one Linux user and grants it every folder";
    // Leaving only owner_exec removes read permission, so the folder can be entered but not
    // listed; the Vellix folder still lists, so one bad folder does not stop the scan.
    std::filesystem::permissions(client, std::filesystem::perms::owner_exec);
    Fill();
    EXPECT_EQ(Rows(), (std::vector<Row>{
                          {"Unlisted folder", "Cannot list the folder " + client + ": permission denied", client, 1},
                          {"Other", "x.log", Native(vellix + "/x.log"), 1},
                      }));
    EXPECT_EQ(Worst("Unlisted folder"), 1);

    data.cdsLogging.SetCurrentRow(0);
    ScriptedPrompt yes;
    yes.Answers = {true};
    // The refusal comes before any question, which is why Questions stays empty.
    EXPECT_THROW(DeleteCurrentLogFile(data.cdsLogging, results, yes), EQTXException);
    EXPECT_TRUE(yes.Questions.empty());
    RecordingDesktop desktop;
    EditCurrentLogFile(data.cdsLogging);
    EXPECT_EQ(desktop.Opened, std::vector<std::string>{client});
}

TEST_F(LogFilesTest, DeleteAsksFirst)
{
    const std::string keep = dir.Write("DuvoroDuzo/K4/Client/keep.log", "x");
    const std::string gone = dir.Write("DuvoroDuzo/K4/Client/gone.elf", "x");
    Fill();
    data.cdsLogging.SetCurrentRow(1); // gone.elf, added first
    ASSERT_EQ(CurrentLogFilePath(data.cdsLogging), gone);
    const std::vector<Row> before = Rows();

    // A "no" returns false and changes nothing: the file stays and the rows match the copy taken
    // before. The question separates its lines with \r\n.
    ScriptedPrompt no;
    no.Answers = {false};
    EXPECT_FALSE(DeleteCurrentLogFile(data.cdsLogging, results, no));
    ASSERT_EQ(no.Questions.size(), 1u);
    EXPECT_EQ(no.Questions[0], gone + " is an application log file.\r\nIt may contain data to help "
                                      "diagnose faults.\r\nDo you wish to delete it?");
    EXPECT_TRUE(std::filesystem::exists(gone));
    EXPECT_EQ(Rows(), before);

    ScriptedPrompt yes;
    yes.Answers = {true};
    // After the delete the row goes and "Eureka Log" falls back to -1, so results is rebuilt along
    // with the rows.
    EXPECT_TRUE(DeleteCurrentLogFile(data.cdsLogging, results, yes));
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(keep));
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Other", "keep.log", keep, 1}}));
    EXPECT_EQ(Worst("Eureka Log"), -1);
}

TEST_F(LogFilesTest, AFileThatCannotBeDeletedStaysCurrentAndTheErrorSaysWhy)
{
    dir.Write("DuvoroDuzo/K4/Client/keep.log", "x");
    const std::string stuck = dir.Write("DuvoroDuzo/K4/Client/stuck.elf", "x");
    Fill();
    data.cdsLogging.SetCurrentRow(1); // stuck.elf, added first
    ASSERT_EQ(CurrentLogFilePath(data.cdsLogging), stuck);
    // The test skips wherever the folder cannot be held this way, since the delete would then
    // succeed.
    const test::ImmutableFolder hold(client);
    if (!hold.Held())
        GTEST_SKIP() << "no immutable flag on this file system";
    ScriptedPrompt yes;
    yes.Answers = {true};
    try {
        DeleteCurrentLogFile(data.cdsLogging, results, yes);
        ADD_FAILURE() << "deleted";
    } catch (const EInOutError& e) {
        // rfind(prefix, 0) == 0 is a starts-with check on the fixed part of the message.
        EXPECT_EQ(e.Message().rfind("Cannot delete file \"" + stuck + "\". ", 0), 0u) << e.Message();
        // The fixed text around the path is 23 characters, so a message longer than the path plus
        // 25 has at least three characters of reason after it.
        EXPECT_GT(e.Message().size(), stuck.size() + 25) << "the system's reason follows";
    }
    EXPECT_TRUE(std::filesystem::exists(stuck));
    // A failed delete keeps both rows and leaves the same file current.
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_EQ(CurrentLogFilePath(data.cdsLogging), stuck);
}

#ifdef _WIN32
// Windows refuses to delete a file another program holds open, or one marked
// read-only; the reason is the system's, never a stale error number.
TEST_F(LogFilesTest, ADeleteWindowsRefusesSaysWhyInItsOwnWords)
{
    const std::string held = dir.Write("DuvoroDuzo/K4/Client/held.log", "x");
    const std::string readOnly = dir.Write("DuvoroDuzo/K4/Client/readonly.log", "x");
    ASSERT_TRUE(::SetFileAttributesW(std::filesystem::path(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    // held.log is kept open for reading while the loop runs; the read-only attribute is cleared
    // after the loop.
    const test::HeldFile holder(held, "r");
    for (const auto& [file, reason] :
         {std::pair{held, "The file is in use by another program"}, std::pair{readOnly, "The file is read-only"}}) {
        // Each pass refills and then selects the row whose path column is the file under test.
        Fill();
        for (int row = 0; row < data.cdsLogging.RecordCount(); ++row)
            if (data.cdsLogging.Text(row, 2) == file)
                data.cdsLogging.SetCurrentRow(row);
        ASSERT_EQ(CurrentLogFilePath(data.cdsLogging), file);
        ScriptedPrompt yes;
        yes.Answers = {true};
        try {
            DeleteCurrentLogFile(data.cdsLogging, results, yes);
            ADD_FAILURE() << "deleted " << file;
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message(), "Cannot delete file \"" + file + "\". " + reason);
        }
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    ::SetFileAttributesW(std::filesystem::path(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

TEST_F(LogFilesTest, EditOpensTheCurrentFile)
{
    const std::string file = dir.Write("DuvoroDuzo/Vellix/x.log", "x");
    Fill();
    // With a single file listed, that row is already current after Fill, so no SetCurrentRow is
    // needed.
    RecordingDesktop desktop;
    EditCurrentLogFile(data.cdsLogging);
    EXPECT_EQ(desktop.Opened, std::vector<std::string>{file});
}

// Text holds 255 characters; with a longer path its cut names another file,
// which must be left alone.
TEST(LongLogFilePath, DeleteAndEditActOnTheFileTheRowStandsFor)
{
    TempDir dir;
    const std::string tail = "/DuvoroDuzo/K4/Client/client.log";
    // The padding is sized so the whole path comes to 256: the folder, one slash, the padding,
    // then the 32-character tail. That is one character more than Text holds.
    const std::string programFiles =
        Native(dir.Str() + "/" + std::string(256 - dir.Str().size() - 1 - tail.size(), 'p'));
    ScopedEnv env("ProgramFiles", programFiles.c_str());
    const std::string log = Native(programFiles + tail);
    ASSERT_EQ(log.size(), 256u);
    std::filesystem::create_directories(programFiles + "/DuvoroDuzo/K4/Client");
    std::ofstream(log) << "log";
    const std::string decoy = log.substr(0, 255); // ".../client.lo"
    std::ofstream(decoy) << "someone else's file";
    TdataK4Support data;
    TVariantIndex results;
    FillLogFiles(data.cdsLogging, results);
    ASSERT_EQ(data.cdsLogging.RecordCount(), 1);
    EXPECT_EQ(data.cdsLogging.AsString("Text"), decoy); // the field is cut

    RecordingDesktop desktop;
    EditCurrentLogFile(data.cdsLogging);
    // Edit must open the full 256-character file, not the decoy that the cut Text names.
    EXPECT_EQ(desktop.Opened, std::vector<std::string>{log});
    ScriptedPrompt yes;
    yes.Answers = {true};
    EXPECT_TRUE(DeleteCurrentLogFile(data.cdsLogging, results, yes));
    EXPECT_EQ(yes.Questions[0].rfind(log + " is an application log file.", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_TRUE(std::filesystem::exists(decoy));
    // The delete removes the row as well as the file, leaving the decoy untouched.
    EXPECT_EQ(data.cdsLogging.RecordCount(), 0);
}

TEST(LongLogFilePath, ARowWhoseNameIsNotItsFileIsRefused)
{
    TempDir dir;
    const std::string file = dir.Write("other.log", "x");
    TdataK4Support data;
    // The row is built by hand so that its Name disagrees with the file its Text names.
    data.cdsLogging.Insert();
    data.cdsLogging.SetField("Name", "shown.log");
    data.cdsLogging.SetField("Text", file);
    TVariantIndex results;
    ScriptedPrompt prompt;
    // Both calls throw before any question is asked, and the file survives.
    EXPECT_THROW(DeleteCurrentLogFile(data.cdsLogging, results, prompt), EQTXException);
    EXPECT_THROW(EditCurrentLogFile(data.cdsLogging), EQTXException);
    EXPECT_TRUE(prompt.Questions.empty());
    EXPECT_TRUE(std::filesystem::exists(file));
}

// Writes an OrvaneLogging.INI with [Logging], [K4Client] and [Other] sections into the folder that
// windir names, and adds one health-check row for the K4Client component at level 2.
class ComponentLevelTest : public ::testing::Test {
protected:
    ComponentLevelTest()
    {
        settings = dir.Write("OrvaneLogging.INI",
                             "[Logging]\r\nLevel=3\r\n[K4Client]\r\nLevel=2\r\nExtra=1\r\n[Other]\r\nLevel=1\r\n");
        data.cdsHealthCheck.Insert();
        data.cdsHealthCheck.SetField("TestGroup", std::string("Components"));
        data.cdsHealthCheck.SetField("TestName", std::string("K4Client"));
        data.cdsHealthCheck.SetField("LoggingLevel", int32_t{2});
    }
    TempDir dir;
    ScopedEnv windir{"windir", dir.Str().c_str()};
    std::string settings;
    TdataK4Support data;
};

TEST_F(ComponentLevelTest, UnspecifiedErasesTheWholeSection)
{
    // -1 removes the whole [K4Client] section, Extra included, leaves the other two sections byte
    // for byte, and sets the row's LoggingLevel to -1.
    SetComponentLevelOfCurrentRow(data.cdsHealthCheck, -1);
    EXPECT_EQ(data.cdsHealthCheck.AsInteger("LoggingLevel"), -1);
    EXPECT_EQ(test::ReadFile(settings), "[Logging]\r\nLevel=3\r\n[Other]\r\nLevel=1\r\n");
}

TEST_F(ComponentLevelTest, DebugWritesFour)
{
    // Level 0 is stored as "4", and the section's other keys are kept.
    SetComponentLevelOfCurrentRow(data.cdsHealthCheck, 0);
    const platform::IniFile ini(settings);
    EXPECT_EQ(ini.ReadString("K4Client", "Level", ""), "4");
    EXPECT_EQ(ini.ReadString("K4Client", "Extra", ""), "1");
}

// The preview's facts: why the light, the size and the date as the folder
// holds the file now, and a file gone since the run said so.
TEST_F(LogFilesTest, FactsGiveTheReasonTheSizeAndTheDate)
{
    // 1234 bytes is chosen so the Size fact must show a thousands separator, "1,234 bytes".
    dir.Write("DuvoroDuzo/K4/Client/crash.elf", std::string(1234, 'x'));
    dir.Write("DuvoroDuzo/Vellix/trace.csl", "x");
    // The expected date goes through DateTimeToStr, so the check does not depend on the date
    // format in use.
    platform::SetFileModified(dir.Str() + "/DuvoroDuzo/K4/Client/crash.elf", EncodeDateTime(2026, 12, 16, 9, 30, 5));
    Fill();
    const auto rowOf = [this](const std::string& name) {
        for (int r = 0; r < data.cdsLogging.RecordCount(); ++r)
            if (data.cdsLogging.Text(r, LogField::Name) == name)
                return r;
        return -1;
    };
    using Facts = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(LogFileFacts(data.cdsLogging, rowOf("crash.elf")),
              (Facts{{"Reason", "A crash report: a program stopped with an error"},
                     {"Size", "1,234 bytes"},
                     {"Modified", DateTimeToStr(EncodeDateTime(2026, 12, 16, 9, 30, 5))}}));
    EXPECT_EQ(LogFileFacts(data.cdsLogging, rowOf("trace.csl"))[0].second,
              "The reporting product's CodeSite log, as expected");
    // The file is removed after Fill, so the row still exists but its Size fact reports the file
    // as gone.
    std::filesystem::remove(dir.Path() / "DuvoroDuzo/K4/Client/crash.elf");
    EXPECT_EQ(LogFileFacts(data.cdsLogging, rowOf("crash.elf"))[1],
              (std::pair<std::string, std::string>{"Size", "the file is no longer there (press Refresh)"}));
}

} // namespace
} // namespace k4
