// What the window says about the check run itself: a step that failed is a
// Problem on its page and in the Problems page, the run goes on, the status
// row says when the data were read (or that they are older), the Problems page
// opens with a verdict, the worst first, and every grid shows a row whole.
#include "GuiTestSupport.h"

#include "RulesStore.h"

#include "app/gui/SummaryPage.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"
#include "widgets/RowPreview.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTreeView>

#include <filesystem>

namespace k4::test {
namespace {

const TDateTime Noon = EncodeDateTime(2026, 12, 16, 12, 0, 0);
constexpr TDateTime Minute = 1.0 / 1440;

class CheckRunTruthTest : public DashboardTest {
protected:
    // The first column's texts of a Problems page box, top to bottom.
    std::vector<std::string> BoxTexts(DataSetId box, int column = 1) const
    {
        std::vector<std::string> texts;
        for (const QModelIndex& row : AllRows(Main().Summary()->View(box)))
            texts.push_back(row.siblingAtColumn(column).data().toString().toStdString());
        return texts;
    }
    QString Shown(const char* label) const { return Find<QLabel>(label)->text(); }

    FixedClock clock{Noon};
};

bool StartsWith(const std::vector<std::string>& texts, const std::string& start)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) { return text.starts_with(start); });
}

// The rules document is a folder: the Events page and box say so in red, the
// key rows say they were not checked, and the Tasks step still runs.
TEST_F(CheckRunTruthTest, AnUnreadableRulesFileIsAProblemAndTheLaterStepsStillRun)
{
    std::filesystem::create_directories(WinDir() + "/QTMStore/reportEvents.xml");
    dir.Write(
        "Windows/QTMStore/indexSnapshot.xml",
        R"(<K4QueueIndex><job fileId="{1}" reportName="Stuck" practiceCode="P1" project="Audit"/></K4QueueIndex>)");
    Start();
    EXPECT_TRUE(prompt.Informs.empty()) << "shown on the pages, not in a box before the window";

    const std::vector<std::string> eventBox = BoxTexts(DataSetId::Events);
    ASSERT_EQ(eventBox.size(), 1u);
    EXPECT_TRUE(eventBox[0].starts_with("The report event rules cannot be checked: ")) << eventBox[0];
    EXPECT_NE(eventBox[0].find("(EFOpenError)"), std::string::npos) << eventBox[0];
    EXPECT_EQ(Data().cdsEvents.Integer(0, EventField::RESULT), rsProblem);
    EXPECT_NE(Data().cdsEvents.Text(0, EventField::TEXT).find("then press Refresh"), std::string::npos);
    EXPECT_EQ(View("tvEvents")->accessibleDescription(), "") << "it has a row";

    EXPECT_TRUE(StartsWith(BoxTexts(DataSetId::HealthCheck, 0), "Key files"));
    EXPECT_EQ(BoxTexts(DataSetId::Tasks), std::vector<std::string>{"Stuck"});
    EXPECT_EQ(Shown("pnChecked"), "Checked 12:00:00");
}

// A failing step of each data set: its row in that box, the class kept for
// support desks, and no "No problems found" over it.
TEST_F(CheckRunTruthTest, EveryDataSetShowsItsFailedStep)
{
    const struct {
        DataSetId DataSet;
        int Column;
        const char* Start;
    } cases[] = {
        {DataSetId::HealthCheck, 1, "Not finished: 'x' is not a valid integer value (EConvertError)"},
        {DataSetId::Events, 1, "The report event rules cannot be checked: 'x' is not a valid integer value"},
        {DataSetId::Tasks, 1, "The upload queue cannot be read: 'x' is not a valid integer value"},
        {DataSetId::Logging, 0, "The log files cannot be listed: 'x' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        const CheckStep failing{
            c.DataSet, [](Dashboard&, ICheckRunView&) { throw EConvertError("'x' is not a valid integer value"); }};
        Start({failing});
        EXPECT_TRUE(prompt.Informs.empty());
        EXPECT_TRUE(StartsWith(BoxTexts(c.DataSet, c.Column), c.Start)) << c.Start;
        EXPECT_EQ(Main().Summary()->View(c.DataSet)->accessibleDescription(), "");
        EXPECT_NE(ReadFile(dir.Path() / "K4Support.log").find("EConvertError ('x' is not a valid integer value)"),
                  std::string::npos);
        program.reset();
    }
}

// A refresh that fails keeps the results it had and says how old they are.
TEST_F(CheckRunTruthTest, AFailedRefreshSaysItShowsOlderResults)
{
    bool fail = false;
    const CheckStep settings{std::nullopt, [&fail](Dashboard&, ICheckRunView&) {
                                 if (fail)
                                     throw EFOpenError("Cannot open file \"QTMClient.INI\". Permission denied.");
                             }};
    events = {{"P1", "Flu", "Alpha", 2}};
    Start({settings, EventsStep(events)}, false);
    EXPECT_EQ(Shown("pnChecked"), "Checked 12:00:00");
    EXPECT_EQ(Shown("lblVerdict"), QString("1 Problem / 0 Warnings / 0 OK \u00b7 Checked 12:00:00"));

    fail = true;
    events.clear();
    clock.Set(Noon + 5 * Minute);
    ClickButton("cxButton2");
    EXPECT_EQ(prompt.Informs.size(), 1u);
    EXPECT_EQ(Shown("pnChecked"), "Last refresh failed at 12:05:00: Cannot open file \"QTMClient.INI\". "
                                  "Permission denied. Showing the results of 12:00:00.");
    EXPECT_EQ(Data().cdsEvents.RecordCount(), 1) << "the results shown are the earlier run's";
    EXPECT_EQ(Shown("lblVerdict"), QString("1 Problem / 0 Warnings / 0 OK \u00b7 Checked 12:00:00"));

    fail = false;
    clock.Set(Noon + 6 * Minute);
    ClickButton("cxButton2");
    EXPECT_EQ(Shown("pnChecked"), "Checked 12:06:00");
    EXPECT_EQ(Shown("lblVerdict"), QString("0 Problems / 0 Warnings / 0 OK \u00b7 Checked 12:06:00"));
}

// Before any step ran nothing claims that all is well.
TEST_F(CheckRunTruthTest, AFirstRunThatFailsClaimsNoHealth)
{
    const CheckStep failing{std::nullopt,
                            [](Dashboard&, ICheckRunView&) { throw EFOpenError("Cannot open file \"a.INI\""); }};
    Start({failing}, false);
    EXPECT_EQ(Shown("pnChecked"),
              "Last refresh failed at 12:00:00: Cannot open file \"a.INI\". No results have been read yet.");
    for (const DataSetId box : {DataSetId::HealthCheck, DataSetId::Events, DataSetId::Tasks, DataSetId::Logging})
        EXPECT_EQ(Main().Summary()->View(box)->accessibleDescription(), "Not checked yet");
    EXPECT_EQ(View("tvEvents")->accessibleDescription(), "Not checked yet");
    EXPECT_EQ(View("tvTasks")->accessibleDescription(), "Not checked yet");
    EXPECT_EQ(Shown("lblVerdict"), "Not checked yet");
}

// The counts are those of the report; the boxes list the worst first.
TEST_F(CheckRunTruthTest, TheVerdictCountsAsTheReportAndTheBoxesListTheWorstFirst)
{
    events = {{"P1", "Flu", "Red", 2}, {"P1", "QOF", "Red 2", 2}, {"P1", "Flu", "Green", 0}, {"P1", "Flu", "Amber", 1}};
    tasks = {{"P1", "Audit", "Late", Noon, 1}, {"P1", "Audit", "Sent", Noon, 0}};
    Start({EventsStep(events), TasksStep(tasks)}, false);
    EXPECT_EQ(Shown("lblVerdict"), QString("2 Problems / 2 Warnings / 2 OK \u00b7 Checked 12:00:00"));
    // the usual insert puts the last row first: Amber, Green, Red 2, Red
    EXPECT_EQ(BoxTexts(DataSetId::Events), (std::vector<std::string>{"Red 2", "Red", "Amber"}));
}

// The whole reason, the advice and the path, below the grid, selectable and
// reached with Tab.
TEST_F(CheckRunTruthTest, ThePreviewShowsTheWholeRowAndTabReachesIt)
{
    events = {{"P1", "Flu", "Alpha", 2, "key OLD-TARGET missing\r\nEvent requires explicit permission\r\n"}};
    Start({EventsStep(events)});
    ShowPage("tsEvents");
    QTreeView* grid = View("tvEvents");
    const QModelIndex row = FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Alpha");
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(row.siblingAtColumn(ColumnOf(grid, "TEXT")).data().toString(), "key OLD-TARGET missing");
    grid->setFocus();
    grid->setCurrentIndex(row);
    auto* preview = Find<gui::RowPreview>("prvEvents");
    EXPECT_EQ(preview->toPlainText().section('\n', 0, 2),
              "Reason: key OLD-TARGET missing\n    Event requires explicit permission\nReport: Alpha");
    EXPECT_TRUE(preview->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), preview);

    // The Problems page shows the row its box moves to.
    ShowPage("tsSummary");
    QTreeView* box = Main().Summary()->View(DataSetId::Events);
    box->setFocus();
    box->setCurrentIndex(box->model()->index(0, 1));
    EXPECT_TRUE(Find<gui::RowPreview>("prvSummary")->toPlainText().startsWith("Reason: key OLD-TARGET missing"));
}

// A missing key shows once, on its key row, with the rules that follow from
// it; a rule red for a cause of its own stays in the Events box.
TEST_F(CheckRunTruthTest, AMissingKeyShowsOnceWithTheRulesThatFollowFromIt)
{
    const auto rule = [](const char* report, const char* key, const char* permission) {
        return RuleXml({{"ruleId", report},
                        {"practiceCode", "P1"},
                        {"project", "Flu"},
                        {"reportName", report},
                        {"provider", "K4"},
                        {"targetKey", key},
                        {"permission", permission}});
    };
    dir.Write("Windows/QTMStore/reportEvents.xml",
              RulesXml(rule("Retired", "OLD-TARGET", "1") + rule("Audit", "OLD-TARGET", "2") +
                       rule("Barred", "OLD-TARGET", "0")));
    Start();
    EXPECT_EQ(BoxTexts(DataSetId::HealthCheck, 1), std::vector<std::string>{"Missing: 2 rules follow from it"});
    QTreeView* keys = Main().Summary()->View(DataSetId::HealthCheck);
    keys->setFocus();
    keys->setCurrentIndex(keys->model()->index(0, 1));
    EXPECT_TRUE(
        Find<gui::RowPreview>("prvSummary")->toPlainText().endsWith("Rules that follow from it: Audit, Retired"))
        << Find<gui::RowPreview>("prvSummary")->toPlainText().toStdString();
    EXPECT_EQ(BoxTexts(DataSetId::Events), std::vector<std::string>{"Barred"}) << "not permitted: a cause of its own";

    dir.Write("Windows/QTMStore/reportEvents.xml", RulesXml(rule("Retired", "OLD-TARGET", "1")));
    ClickButton("cxButton2");
    EXPECT_TRUE(BoxTexts(DataSetId::Events).empty());
    EXPECT_NE(Main().Summary()->View(DataSetId::Events)->accessibleDescription(), "No problems found");
}

} // namespace
} // namespace k4::test
