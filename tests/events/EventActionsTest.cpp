#include "events/EventActions.h"

#include "RulesStore.h"
#include "events/EventsFill.h"
#include "framework/QTXExceptions.h"
#include "model/dmK4Support.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace k4 {
namespace {

namespace fs = std::filesystem;
using test::RulesXml;
using test::RuleXml;

const char Rules[] = "reportEvents.xml";

class RecordingHost : public IEventActionsHost {
public:
    void ShowEventDetails() override { calls.push_back("details"); }
    void SetBusy(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
    std::vector<std::string> calls;
};

class EventActionsTest : public ::testing::Test {
protected:
    EventActionsTest()
    {
        fs::create_directories(dir.Path() / "out");
        // Send checks the target's key before it asks anything.
        dir.Write("pf/DuvoroDuzo/K4/Client/Keys/KEY.pub", "key");
        store.Write(Rules, RulesXml(Rule("P1", "Flu", "flu.csv", "https://k4.example/up") +
                                    Rule("P2", "QOF", "../secret", "file:///etc/passwd")));
        Fill();
    }
    static std::string Rule(const char* practice, const char* report, const char* file, const char* url)
    {
        return RuleXml({{"ruleId", std::string("RULE-") + practice},
                        {"practiceCode", practice},
                        {"reportName", report},
                        {"reportId", "REP-7"},
                        {"provider", "K4"},
                        {"friendlyFileName", std::string(report) + ".csv"},
                        {"fileName", file},
                        {"targetKey", "KEY"},
                        {"targetURL", url},
                        {"permission", "2"}});
    }
    void Fill()
    {
        data.cdsEvents.EmptyDataSet();
        FillEvents(data.cdsEvents);
    }
    // Presses a button on the row of that practice.
    void Press(const char* practice, int button)
    {
        for (int row = 0; row < data.cdsEvents.RecordCount(); ++row)
            if (data.cdsEvents.Text(row, EventField::PRACTICECODE) == practice)
                data.cdsEvents.SetCurrentRow(row);
        actions.EventRowButtonClicked(button);
    }
    std::string Out(const char* name) const { return (dir.Path() / "out" / name).string(); }
    std::string OutDir() const { return (dir.Path() / "out").string(); }

    test::TempDir dir;
    test::ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    test::RulesStore store;
    test::FixedClock clock{EncodeDateTime(2026, 3, 4, 10, 20, 31)};
    test::ScriptedPrompt prompt;
    test::RecordingDesktop desktop;
    RecordingHost host;
    std::vector<UploadRequest> uploads;
    bool failUpload = false;
    TdataK4Support data;
    EventActions actions{data.cdsEvents,
                         prompt,
                         host,
                         [this](const UploadRequest& request) {
                             uploads.push_back(request);
                             if (failUpload)
                                 throw EInOutError("upload failed");
                         },
                         dir.Str() + "/K4Support.INI",
                         dir.Str() + "/program"};
};

TEST_F(EventActionsTest, CancelledConfirmationsChangeNothingAndCallNothing)
{
    const std::string output = dir.Write("out/flu.csv", "data");
    dir.Write("program/TryMe.txt", "try me");
    const std::string rules = store.Read(Rules);
    ::utimensat(AT_FDCWD, output.c_str(), std::array<timespec, 2>{{{0, UTIME_OMIT}, {1000, 0}}}.data(), 0);
    for (const int button :
         {EventTouchButton, EventTriggerButton, EventSendTestButton, EventSendLatestButton, EventDeleteButton}) {
        prompt.Answers = {false};
        prompt.Picks = {OutDir()};
        Press("P1", button);
        prompt.Picks.clear();
    }
    EXPECT_EQ(prompt.Questions.size(), 5u);
    EXPECT_TRUE(uploads.empty());
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(store.Read(Rules), rules);
    EXPECT_EQ(data.cdsEvents.RecordCount(), 2);
    struct stat info {};
    ::stat(output.c_str(), &info);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000);
}

TEST_F(EventActionsTest, SendTestAndLatestUploadWithTheBusyCursorAroundAndNoticesForMissingFiles)
{
    Press("P1", EventSendTestButton);
    ASSERT_EQ(prompt.Informs.size(), 1u);
    EXPECT_EQ(prompt.Informs[0], "Dummy file not found\r\n\r\nFilename:         " + dir.Str() + "/program/TryMe.txt");

    prompt.Picks = {OutDir()};
    Press("P1", EventSendLatestButton);
    EXPECT_EQ(prompt.PickTitles.back(), "Select Vellix output folder");
    EXPECT_EQ(prompt.PickStarts.back(), dir.Str() + "/pf/DuvoroDuzo/Vellix/Output");
    EXPECT_EQ(prompt.Informs.back(), "Vellix output not found\r\n\r\nFilename:         " + Out("flu.csv"));
    EXPECT_TRUE(prompt.Questions.empty());

    dir.Write("program/TryMe.txt", "try me");
    dir.Write("out/flu.csv", "data");
    prompt.Answers = {true, true};
    prompt.Picks = {OutDir() + "/"};
    Press("P1", EventSendTestButton);
    failUpload = true;
    EXPECT_THROW(Press("P1", EventSendLatestButton), EInOutError);
    const std::string tryMe = dir.Str() + "/program/TryMe.txt";
    EXPECT_EQ(prompt.Questions[0], "Dummy file upload requested\r\n\r\nFilename:         " + tryMe +
                                       "\r\nURL:              https://k4.example/up\r\nFriendlyFileName: TryMe.txt"
                                       "\r\nPractice code:    P1\r\n\r\nDo you wish to upload this file?");
    EXPECT_EQ(uploads, (std::vector<UploadRequest>{{"P1", tryMe, "TryMe.txt", "KEY", "https://k4.example/up"},
                                                   {"P1", Out("flu.csv"), "Flu.csv", "KEY", "https://k4.example/up"}}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"busy", "idle", "busy", "idle"})); // idle also after a failure
}

TEST_F(EventActionsTest, DeleteRemovesTheRowOnlyWhenTheRuleWasDeleted)
{
    store.Write(Rules, RulesXml(Rule("P1", "Flu", "flu.csv", "https://k4.example/up") +
                                Rule("P1", "Flu", "flu.csv", "https://k4.example/up")));
    Fill();
    prompt.Answers = {true};
    try {
        Press("P1", EventDeleteButton);
        ADD_FAILURE() << "deleted";
    } catch (const EQTXException& e) {
        EXPECT_EQ(e.Message(), "More than one rule found");
    }
    EXPECT_EQ(data.cdsEvents.RecordCount(), 2);

    store.Write(Rules, RulesXml(Rule("P1", "Flu", "flu.csv", "https://k4.example/up")));
    Fill();
    store.Write(Rules, RulesXml("")); // another user removed it meanwhile
    prompt.Answers = {true};
    EXPECT_THROW(Press("P1", EventDeleteButton), EQTXException);
    EXPECT_EQ(data.cdsEvents.RecordCount(), 1);

    store.Write(Rules, RulesXml(Rule("P1", "Flu", "flu.csv", "https://k4.example/up") +
                                Rule("P2", "QOF", "qof.csv", "https://k4.example/up")));
    Fill();
    prompt.Answers = {true};
    Press("P1", EventDeleteButton);
    EXPECT_EQ(prompt.Questions.back(), "Delete Vellix event\r\n\r\nFriendlyFileName: Flu.csv\r\n"
                                       "URL:              https://k4.example/up\r\nPractice code:    P1\r\n\r\n"
                                       "Do you wish to delete it?");
    ASSERT_EQ(data.cdsEvents.RecordCount(), 1);
    EXPECT_EQ(data.cdsEvents.Text(0, EventField::PRACTICECODE), "P2");
    EXPECT_EQ(store.Read(Rules).find("RULE-P1"), std::string::npos);
}

TEST_F(EventActionsTest, TouchSetsOnlyTheModificationTimeToNowInTwoSecondsAndSaysWhatItDid)
{
    const std::string output = dir.Write("out/flu.csv", "data");
    const std::array<timespec, 2> old{{{1000, 0}, {1000, 0}}};
    ::utimensat(AT_FDCWD, output.c_str(), old.data(), 0);
    prompt.Picks = {std::nullopt}; // cancelled: nothing more is asked
    Press("P1", EventTouchButton);
    EXPECT_TRUE(prompt.Questions.empty());
    EXPECT_TRUE(prompt.Notices.empty());

    prompt.Answers = {true};
    prompt.Picks = {OutDir()};
    Press("P1", EventTouchButton);
    EXPECT_EQ(prompt.Notices, std::vector<std::string>{"Vellix output file " + output + " now dated 10:20:30"});
    EXPECT_EQ(prompt.Questions[0], "Update file created time\r\n\r\nReportname:       Flu\r\nPractice code:    P1"
                                   "\r\n\r\nDo you wish to update the file created time?");
    struct stat info {};
    ::stat(output.c_str(), &info);
    std::tm local{};
    const time_t modified = info.st_mtim.tv_sec;
    ::localtime_r(&modified, &local);
    EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 10 * 3600 + 20 * 60 + 30);
    EXPECT_EQ(info.st_atim.tv_sec, 1000);
    EXPECT_EQ(test::ReadFile(output), "data");

    prompt.Answers = {true};
    prompt.Picks = {Out("empty")}; // a folder without the file
    Press("P1", EventTouchButton);
    EXPECT_TRUE(prompt.Informs.empty());
    EXPECT_EQ(prompt.Notices.back(), "Vellix output file " + Out("empty") + "/flu.csv not found: nothing was dated");
}

TEST_F(EventActionsTest, TriggerRunsTheHandlerWithTheBracedReportIdAndReportsItsFailure)
{
    const std::string calls = dir.Str() + "/calls";
    const std::string handler =
        dir.Write("handler.sh", "#!/bin/sh\nprintf '%s|' \"$@\" >> " + calls + "\nexit \"${HANDLER_EXIT:-0}\"\n");
    ::chmod(handler.c_str(), 0755);
    prompt.Answers = {true};
    prompt.Picks = {std::nullopt};
    EXPECT_THROW(Press("P1", EventTriggerButton), EOleSysError); // no handler configured

    dir.Write("K4Support.INI", "[ReportEventHandler]\r\nProgram=" + handler + "\r\n");
    prompt.Answers = {true};
    prompt.Picks = {OutDir()};
    Press("P1", EventTriggerButton);
    EXPECT_EQ(test::ReadFile(calls), "P1|{REP-7}|" + dir.Str() + "/out|");
    EXPECT_EQ(prompt.Questions.back(), "Simulate Vellix report run\r\n\r\nReportname:       Flu\r\n"
                                       "Practice code:    P1\r\nOutput folder:    " +
                                           OutDir() + "\r\n\r\nDo you wish to trigger associated events?");
    EXPECT_EQ(prompt.Notices,
              std::vector<std::string>{"Report event triggered for P1: Flu, output folder " + OutDir()});

    test::ScopedEnv fail("HANDLER_EXIT", "4");
    prompt.Answers = {true};
    prompt.Picks = {std::nullopt}; // cancelled: the empty folder goes on, and the question says what it means
    EXPECT_THROW(Press("P1", EventTriggerButton), EOleSysError);
    EXPECT_EQ(test::ReadFile(calls), "P1|{REP-7}|" + dir.Str() + "/out|P1|{REP-7}||");
    EXPECT_NE(prompt.Questions.back().find("Output folder:    (none chosen: the event library's default)\r\n"),
              std::string::npos);
    EXPECT_EQ(prompt.Notices.size(), 1u); // a failed call is the error report's
}

TEST_F(EventActionsTest, RuleTextsCannotReachOtherFilesOrPrograms)
{
    Press("P1", EventBrowseButton);
    EXPECT_EQ(desktop.Opened, std::vector<std::string>{"https://k4.example/up"});
    Press("P2", EventBrowseButton);
    EXPECT_EQ(desktop.Opened.size(), 1u);
    ASSERT_EQ(prompt.Informs.size(), 1u);
    EXPECT_NE(prompt.Informs[0].find("file:///etc/passwd"), std::string::npos);

    prompt.Picks = {OutDir()};
    EXPECT_THROW(Press("P2", EventSendLatestButton), EQTXException); // fileName "../secret"
    EXPECT_TRUE(uploads.empty());

    Press("P1", EventEditButton);
    Press("P1", 7);
    EXPECT_EQ(host.calls, std::vector<std::string>{"details"});
}

} // namespace
} // namespace k4
