#include "events/EventsFill.h"

#include "RulesStore.h"
#include "model/K4ClientConfiguration.h"
#include "model/dmK4Support.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef _WIN32
#include "HeldFile_win.h"
#endif

namespace k4 {
namespace {

using test::RulesXml;
using test::RuleXml;

class EventsFillTest : public ::testing::Test {
protected:
    EventsFillTest() { dir.Write("pf/DuvoroDuzo/K4/Client/Keys/PRESENT.pub", "key"); }

    std::string Text(int row, int field) const { return data.cdsEvents.Text(row, field); }
    int Result(int row) const { return data.cdsEvents.Integer(row, EventField::RESULT); }

    test::TempDir dir;
    test::ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    test::RulesStore store;
    test::FixedClock clock;
    TdataK4Support data;
};

TEST_F(EventsFillTest, FindingsGiveTheWorstResultAndOneLinePerText)
{
    struct Case {
        uint8_t Permission;
        const char* Provider;
        const char* Key;
        int Result;
        const char* Text;
    };
    const Case cases[] = {
        {2, "K4", "PRESENT", 0, ""},
        {1, "R6", "GONE", 1, "Event requires explicit permission\r\n"},
        {0, "K4", "GONE", 2, "Event not permitted\r\nkey GONE missing\r\n"},
        // the cause of the light leads
        {1, "K4", "GONE", 2, "key GONE missing\r\nEvent requires explicit permission\r\n"},
        {7, "K4", "GONE", 2, "key GONE missing\r\n"},
        {7, "k4", "GONE", 0, ""},    // the provider compares case-sensitively
        {2, "K4", "present", 0, ""}, // the file system does not
        {2, "K4", "../Keys/PRESENT", 2, "key ../Keys/PRESENT missing\r\n"},
        {0, "", "", 2, "Event not permitted\r\n"},
    };
    KeyFileLookup keys;
    for (const Case& c : cases) {
        TReportRule rule;
        rule.permission = c.Permission;
        rule.provider = c.Provider;
        rule.targetKey = c.Key;
        const EventAssessment assessment = AssessRule(rule, keys);
        EXPECT_EQ(assessment.Result, c.Result) << int{c.Permission} << " " << c.Provider << " " << c.Key;
        EXPECT_EQ(assessment.Text, c.Text) << int{c.Permission} << " " << c.Provider << " " << c.Key;
    }
}

TEST_F(EventsFillTest, OneRowPerRuleWithEveryFieldAndCutTexts)
{
    const std::string practice = "PRACTICE-0123456789\xC3\xA9-ABCDE"; // an é across the 20th character
    store.Write("reportEvents.xml", RulesXml(RuleXml({{"ruleId", "R1"},
                                                      {"practiceCode", practice},
                                                      {"project", "Audit"},
                                                      {"reportName", "Quarterly"},
                                                      {"reportId", "Q1"},
                                                      {"provider", "K4"},
                                                      {"friendlyFileName", "q.csv"},
                                                      {"fileName", "out.csv"},
                                                      {"preprocessor", "PreprocessorGetCSV.rePPCSV"},
                                                      {"targetKey", "GONE"},
                                                      {"targetURL", "https://k4.example.org"},
                                                      {"permission", "0"}}) +
                                             RuleXml({{"ruleId", "R2"},
                                                      {"reportName", std::string(300, 'r')},
                                                      {"provider", "R6"},
                                                      {"permission", "2"}})));
    data.cdsEvents.Insert(); // a row of an earlier run
    FillEvents(data.cdsEvents);
    ASSERT_EQ(data.cdsEvents.RecordCount(), 2);
    // The row added last stands first.
    EXPECT_EQ(Text(1, EventField::RULEID), "{R1}");
    EXPECT_EQ(Text(1, EventField::PRACTICECODE), "PRACTICE-0123456789\xC3\xA9");
    EXPECT_EQ(Text(1, EventField::PROJECT), "Audit");
    EXPECT_EQ(Text(1, EventField::REPORTNAME), "Quarterly");
    EXPECT_EQ(Text(1, EventField::REPORTID), "{Q1}");
    EXPECT_EQ(Text(1, EventField::PROVIDER), "K4");
    EXPECT_EQ(Text(1, EventField::FRIENDLYFILENAME), "q.csv");
    EXPECT_EQ(Text(1, EventField::FILENAME), "out.csv");
    EXPECT_EQ(Text(1, EventField::PREPROCESSOR), "PreprocessorGetCSV.rePPCSV");
    EXPECT_EQ(Text(1, EventField::TARGETKEY), "GONE");
    EXPECT_EQ(Text(1, EventField::TARGETURL), "https://k4.example.org");
    EXPECT_EQ(Text(1, EventField::PERMISSION), "0");
    EXPECT_EQ(Text(1, EventField::TEXT), "Event not permitted\r\nkey GONE missing\r\n");
    EXPECT_EQ(Result(1), 2);
    // A problem row before it does not colour it.
    EXPECT_EQ(Text(0, EventField::REPORTNAME), std::string(255, 'r'));
    EXPECT_EQ(Text(0, EventField::TEXT), "");
    EXPECT_EQ(Result(0), 0);
}

TEST_F(EventsFillTest, NoRulesNoRows)
{
    data.cdsEvents.Insert();
    FillEvents(data.cdsEvents);
    EXPECT_EQ(data.cdsEvents.RecordCount(), 0);
}

TEST_F(EventsFillTest, AReadingFailureEndsTheFillBeforeAnyRow)
{
    store.Write("reportEvents.xml", RulesXml(RuleXml({{"permission", "2"}}) + RuleXml({{"permission", "x"}})));
    data.cdsEvents.Insert();
    EXPECT_THROW(FillEvents(data.cdsEvents), EConvertError);
    EXPECT_EQ(data.cdsEvents.RecordCount(), 0);
}

// A document that does not parse is one Problem row that says why and what
// to do, never an empty page.
TEST_F(EventsFillTest, RulesThatCannotBeReadAreOneProblemRow)
{
    store.Write("reportEvents.xml", "<ReportEvents><rule permission=\"2\"/></Report>");
    data.cdsEvents.Insert();
    FillEvents(data.cdsEvents);
    ASSERT_EQ(data.cdsEvents.RecordCount(), 1);
    EXPECT_EQ(Result(0), 2);
    EXPECT_EQ(Text(0, EventField::PROJECT), "reportEvents.xml");
    EXPECT_EQ(Text(0, EventField::REPORTNAME), "The report event rules cannot be read: Start-end tags mismatch at 38");
    EXPECT_EQ(Text(0, EventField::TEXT), "Repair reportEvents.xml in the practice client's store " +
                                             store.StoreFolder().string() + ", or restore it from a backup\r\n");
}

// A store file that cannot be written (here a folder in the lock's place) is
// one Problem row naming it, never the end of the check run.
TEST_F(EventsFillTest, AStoreFileThatCannotBeWrittenIsOneProblemRowNamingIt)
{
    store.Write("reportEvents.xml", RulesXml(RuleXml({{"permission", "2"}})));
    std::filesystem::create_directory(store.StoreFolder() / "reportEvents.lck");
    FillEvents(data.cdsEvents);
    ASSERT_EQ(data.cdsEvents.RecordCount(), 1);
    EXPECT_EQ(Result(0), 2);
    EXPECT_EQ(Text(0, EventField::PROJECT), "QTMStore");
    EXPECT_NE(Text(0, EventField::REPORTNAME).find("reportEvents.lck"), std::string::npos)
        << Text(0, EventField::REPORTNAME);
    EXPECT_EQ(Text(0, EventField::TEXT),
              "Close the program that holds this file of the practice client's store open, then refresh\r\n");
}

#ifdef _WIN32
// Another program reading the lock: one that lets others write (as fopen
// opens) gets the lock written into the file it holds; one that lets others
// only read leaves the rules shown but says that the lock cannot be released.
TEST_F(EventsFillTest, ALockHeldByAReaderStillGivesTheRulesOrARowNamingIt)
{
    store.Write("reportEvents.xml", RulesXml(RuleXml({{"permission", "2"}, {"reportName", "HbA1c"}})));
    store.Write("reportEvents.lck", "");
    {
        const test::HeldFile reader(store.StoreFolder() / "reportEvents.lck", "rw");
        FillEvents(data.cdsEvents);
        ASSERT_EQ(data.cdsEvents.RecordCount(), 1);
        EXPECT_EQ(Text(0, EventField::REPORTNAME), "HbA1c");
        EXPECT_EQ(store.Read("reportEvents.lck"), "");
    }
    const test::HeldFile reader(store.StoreFolder() / "reportEvents.lck", "r");
    FillEvents(data.cdsEvents);
    ASSERT_EQ(data.cdsEvents.RecordCount(), 1);
    EXPECT_EQ(Text(0, EventField::PROJECT), "QTMStore");
    EXPECT_NE(Text(0, EventField::REPORTNAME).find("reportEvents.lck"), std::string::npos)
        << Text(0, EventField::REPORTNAME);
}
#endif

} // namespace
} // namespace k4
