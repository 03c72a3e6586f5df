// The Events page and the Events box of the Problems page over a real rules
// document: rows, groups, pictures, hidden columns and the row buttons.
#include "GuiTestSupport.h"

#include "RulesStore.h"
#include "ServiceProcess.h"
#include "app/gui/SummaryPage.h"
#include "events/EventActions.h"
#include "events/gui/fEventEditor.h"
#include "widgets/DataSetModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

namespace k4::test {
namespace {

class EventsPageTest : public DashboardTest {
protected:
    EventsPageTest()
    {
        dir.Write("Program Files/DuvoroDuzo/K4/Client/Keys/NDA.pub", "key");
        const auto rule = [](const char* practice, const char* project, const std::string& report, const char* key,
                             const char* permission) {
            return RuleXml({{"ruleId", report.substr(0, 8)},
                            {"practiceCode", practice},
                            {"project", project},
                            {"reportName", report},
                            {"provider", "K4"},
                            {"friendlyFileName", report + ".csv"},
                            {"preprocessor", "PreprocessorGetCSV.rePPCSV"},
                            {"targetKey", key},
                            {"targetURL", "https://k4.example.org"},
                            {"permission", permission}});
        };
        dir.Write("Windows/QTMStore/reportEvents.xml",
                  RulesXml(rule("P1", "Flu", "Zeta", "NDA", "2") + rule("P1", "Flu", "Alpha", "GONE", "0") +
                           rule("P1", "Audit", "Mid", "NDA", "1") + rule("P2", "Audit", LongName, "NDA", "2")));
    }

    // The tooltip a view shows when the pointer rests on a cell.
    static QString HintAt(QTreeView* view, const QModelIndex& index, QPoint at)
    {
        view->scrollTo(index);
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::text();
    }
    static QString HintAt(QTreeView* view, const QModelIndex& index)
    {
        return HintAt(view, index, view->visualRect(index).center());
    }
    QModelIndex Cell(const char* reportName, const char* field)
    {
        QTreeView* view = View("tvEvents");
        return FindRow(view, ColumnOf(view, "REPORTNAME"), reportName).siblingAtColumn(ColumnOf(view, field));
    }

    const std::string LongName = "Long " + std::string(80, 'n');
};

TEST_F(EventsPageTest, RowsAreGroupedByPracticeThenProjectAndSortedByReportName)
{
    Start();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    std::vector<std::string> shown;
    for (const QModelIndex& row : AllRows(view)) {
        const QString text = row.data(gui::GroupRowRole).toBool()
                                 ? row.data().toString()
                                 : row.siblingAtColumn(ColumnOf(view, "REPORTNAME")).data().toString();
        shown.push_back(text.left(5).toStdString());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"P1", "Audit", "Mid", "Flu", "Alpha", "Zeta", "P2", "Audit", "Long "}));
    for (const QModelIndex& row : AllRows(view)) {
        if (row.data(gui::GroupRowRole).toBool()) {
            EXPECT_TRUE(view->isExpanded(row)) << row.data().toString().toStdString();
        }
    }
    EXPECT_FALSE(view->header()->isHidden());
    EXPECT_TRUE(view->isSortingEnabled());
    EXPECT_EQ(view->header()->sortIndicatorSection(), ColumnOf(view, "REPORTNAME"));
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (const char* hidden : {"TARGETKEY", "TARGETURL", "TEXT"}) {
        EXPECT_TRUE(view->isColumnHidden(ColumnOf(view, hidden))) << hidden;
    }
    for (const char* field : {"PERMISSION", "REPORTNAME", "PREPROCESSOR", "PROVIDER", "FRIENDLYFILENAME", "RESULT"}) {
        EXPECT_FALSE(view->isColumnHidden(ColumnOf(view, field))) << field;
    }
    EXPECT_EQ(Cell("Alpha", "TEXT").data().toString(), "Event not permitted\r\nkey GONE missing\r\n");
}

TEST_F(EventsPageTest, PicturesAndCutTextsShowTheirFullTextAsHints)
{
    Start();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    EXPECT_EQ(HintAt(view, Cell("Alpha", "PERMISSION")), "Never send");
    EXPECT_EQ(HintAt(view, Cell("Mid", "PERMISSION")), "Check before sending");
    EXPECT_EQ(HintAt(view, Cell("Zeta", "PERMISSION")), "Always send");
    EXPECT_EQ(HintAt(view, Cell("Zeta", "PREPROCESSOR")), "CSV Exporter");
    EXPECT_EQ(HintAt(view, Cell("Zeta", "PROVIDER")), "K4");
    EXPECT_EQ(HintAt(view, Cell("Alpha", "RESULT")), "Problem");
    const QModelIndex longName = FindRow(view, ColumnOf(view, "REPORTNAME"), QString::fromStdString(LongName));
    EXPECT_EQ(HintAt(view, longName), QString::fromStdString(LongName));
}

TEST_F(EventsPageTest, EachRowButtonActsOnItsOwnRow)
{
    Start();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    const QModelIndex row = Cell("Mid", "REPORTNAME");
    const char* captions[] = {"Edit", "Browse", "Touch output file", "Trigger event", "Send test", "Send latest",
                              "Delete"};
    for (int button = 0; button < 7; ++button) {
        const QModelIndex cell = ButtonCell(view, row, button);
        EXPECT_EQ(HintAt(view, cell, ButtonCentre(view, cell)), captions[button]);
        EXPECT_EQ(cell.data(Qt::AccessibleTextRole).toString(), captions[button]); // what a screen reader says
    }

    const auto click = [&](int button) {
        const QModelIndex cell = ButtonCell(view, row, button);
        ClickCell(view, cell, ButtonCentre(view, cell));
    };
    click(EventBrowseButton);
    EXPECT_EQ(desktop.Opened, std::vector<std::string>{"https://k4.example.org"});
    click(EventSendTestButton);
    EXPECT_EQ(prompt.Informs,
              std::vector<std::string>{"Dummy file not found\r\n\r\nFilename:         " + dir.Str() + "/TryMe.txt"});
    EXPECT_FALSE(program->EventEditor().isVisible());
    click(EventEditButton);
    ASSERT_TRUE(program->EventEditor().isVisible());
    EXPECT_EQ(Data().cdsEvents.AsString("REPORTNAME"), "Mid");

    prompt.Answers = {true};
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Zeta", EventDeleteButton);
    EXPECT_NE(prompt.Questions.back().find("FriendlyFileName: Zeta.csv"), std::string::npos);
    EXPECT_FALSE(Cell("Zeta", "REPORTNAME").isValid());
    EXPECT_TRUE(Cell("Alpha", "REPORTNAME").isValid());
    EXPECT_EQ(ReadFile(dir.Path() / "Windows/QTMStore/reportEvents.xml").find("Zeta"), std::string::npos);
    EXPECT_EQ(prompt.Informs.size(), 1u); // no error report
}

TEST_F(EventsPageTest, SendTestUploadsTryMeThroughARealService)
{
    ClientInstallation install; // the client folder with its key and token
    ServiceProcess service(install.ServiceStore(), install.ServiceKeys(), install.TokenFile());
    dir.Write("Windows/QTMStore/reportEvents.xml",
              RulesXml(RuleXml({{"ruleId", "SEND"}, {"practiceCode", "P1"}, {"project", "Flu"},
                                {"reportName", "Sender"}, {"provider", "K4"}, {"targetKey", "target"},
                                {"targetURL", service.Url()}, {"permission", "2"}})));
    dir.Write("TryMe.txt", "K4 dashboard test file\r\n");
    Start();
    prompt.Answers = {true};
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Sender", EventSendTestButton);

    ASSERT_EQ(prompt.Informs.size(), 1u);
    EXPECT_EQ(prompt.Informs[0].rfind("File upload completed", 0), 0u) << prompt.Informs[0];
    EXPECT_EQ(ReadFile(install.Received("P1", "TryMe.txt")), "K4 dashboard test file\r\n");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EventsPageTest, TheEventsBoxListsTheRulesAboveOkAndTheKeysShowOnTheConfigurationPage)
{
    Start();
    QTreeView* summary = Main().Summary()->View(SummaryId::Events);
    std::vector<std::string> listed;
    for (const QModelIndex& row : AllRows(summary))
        listed.push_back(row.siblingAtColumn(1).data().toString().toStdString());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "Mid"}));

    ShowPage("tsConfiguration");
    QTreeView* checks = View("tvHealthCheckStandard");
    EXPECT_TRUE(FindRow(checks, ColumnOf(checks, "TestName"), "NDA.pub").isValid());
    const QModelIndex gone = FindRow(checks, ColumnOf(checks, "TestName"), "GONE.pub");
    ASSERT_TRUE(gone.isValid());
    EXPECT_EQ(gone.siblingAtColumn(ColumnOf(checks, "TestResultText")).data().toString(), "Missing");
}

} // namespace
} // namespace k4::test
