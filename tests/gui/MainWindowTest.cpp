// The main window over a scratch installation: start-up, the check run's
// summaries and group rows, the detail windows and the error report.
#include "GuiTestSupport.h"

#include "app/gui/StatusPane.h"
#include "app/gui/SummaryPage.h"
#include "events/gui/EventDetailsWindow.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "upload/gui/TaskDetailsWindow.h"
#include "widgets/ConditionFilterProxy.h"
#include "widgets/DataSetModel.h"
#include "widgets/GroupRowDelegate.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <filesystem>

namespace k4::test {
namespace {

// Lamp and band colours the drawn pixels are compared against.
const QColor Led0(0x2e, 0x9e, 0x4f);
const QColor Led2(0xd2, 0x38, 0x2f);
const QColor Led3(0xa3, 0xad, 0xb8);
const QColor GroupBand(0xe9, 0xee, 0xf4);

// Colours are compared with a little room for the drawing's smoothing.
bool Near(const QColor& a, const QColor& b)
{
    // Each channel may differ by up to 11; a channel that is 12 or more away fails the match.
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

std::string Name(const QColor& colour)
{
    return colour.name().toStdString();
}

// Whether a widget's drawing holds red text.
bool DrawsRed(QWidget* widget)
{
    // Stops at the first strongly red pixel: red above 180 with green and blue both below 90.
    const QImage image = widget->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90)
                return true;
        }
    return false;
}

// Pixels of a view's drawing that are not its background (its top left).
int InkPixels(QTreeView* view)
{
    const QImage image = view->viewport()->grab().toImage();
    // The top-left pixel is taken as the background, so anything drawn in that corner would count
    // as background.
    const QColor background = image.pixelColor(0, 0);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixelColor(x, y) != background ? 1 : 0;
    return ink;
}

class MainWindowTest : public DashboardTest {
protected:
    // The value the detail window's vertical grid shows for a field.
    static QString Shown(gui::DetailWindow& window, const QString& field)
    {
        // Searches column 0 of the detail window's field grid for the field's caption and returns
        // the value beside it.
        const QAbstractItemModel* fields = window.Fields()->model();
        for (int row = 0; row < fields->rowCount(); ++row)
            if (fields->index(row, 0).data().toString() == field)
                return fields->index(row, 1).data().toString();
        // A missing field fails the test even though the empty string returned could equal an
        // expected empty value.
        ADD_FAILURE() << "no row " << field.toStdString();
        return {};
    }
    std::vector<std::string> SummaryNames(DataSetId summary, int column)
    {
        std::vector<std::string> names;
        // Collects one column's text from every row the summary view shows, in view order.
        for (const QModelIndex& row : AllRows(Main().Summary()->View(summary)))
            names.push_back(row.siblingAtColumn(column).data().toString().toStdString());
        return names;
    }
};

TEST_F(MainWindowTest, StartShowsTheProblemsPageWithTheFirstRunInPlace)
{
    // The INI caption must be written before Start, which reads it while building the window.
    dir.Write("K4Support.INI", "[Application]\r\nCaption=Test Dashboard\r\n");
    Start();

    EXPECT_EQ(Main().windowTitle(), "Test Dashboard");
    EXPECT_EQ(Find<QTabWidget>("pgSupport")->currentWidget(), Find<QWidget>("tsSummary"));
    auto* practice = Find<gui::StatusPane>("pnPracticeCode");
    auto* clinical = Find<gui::StatusPane>("pnClinSystem");
    EXPECT_EQ(practice->text(), "Unknown");
    // The practice code and clinical system panes are drawn in red while their values are unknown.
    EXPECT_TRUE(DrawsRed(practice));
    EXPECT_TRUE(DrawsRed(clinical));
    EXPECT_EQ(practice->Hint(), "Check QTMClient.INI");
    EXPECT_EQ(practice->toolTip(), ""); // carried, not shown
    EXPECT_EQ(clinical->toolTip(), "Check OvPremVellix.INI");
    EXPECT_EQ(Find<QLineEdit>("edtUserName")->text(), "reception");
    EXPECT_EQ(Find<QLineEdit>("edtComputerName")->text(), "PRACTICE-PC01");
    EXPECT_EQ(Find<QLineEdit>("edtOS")->text(), "Windows_NT");
    EXPECT_TRUE(Find<QToolButton>("btnRefresh")->isEnabled());
    EXPECT_FALSE(Main().grab().isNull()); // every page, grid and picture draws

    // After the practice client's INI appears, pressing cxButton2 runs the checks again, and the
    // practice code pane turns to the value it holds with no red and no hint.
    dir.Write("Windows/QTMClient.INI", "[Practice1]\r\nPractice_Code=P81044\r\n");
    ClickButton("cxButton2");
    EXPECT_EQ(practice->text(), "P81044");
    EXPECT_FALSE(DrawsRed(practice));
    EXPECT_TRUE(DrawsRed(clinical));
    EXPECT_EQ(practice->Hint(), "");
}

TEST_F(MainWindowTest, RefreshAndF5RunTheChecksUnderTheBusyCursor)
{
    std::vector<Qt::CursorShape> cursors;
    // Records the override cursor at the moment each run reaches this step, or an arrow cursor
    // when none is set.
    const CheckStep record{std::nullopt, [&](Dashboard&, ICheckRunView&) {
                               const QCursor* cursor = QApplication::overrideCursor();
                               cursors.push_back(cursor ? cursor->shape() : Qt::ArrowCursor);
                           }};
    Start({record});
    ClickButton("cxButton2");
    // The window must be active for F5 to reach it as a key press.
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QTest::keyClick(&Main(), Qt::Key_F5);
    // One entry each from the run at start, the button press and F5, all taken under the wait
    // cursor.
    EXPECT_EQ(cursors, (std::vector<Qt::CursorShape>(3, Qt::WaitCursor)));
    // The busy cursor is removed once the run ends.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, EmptyGridsSayWhyTheyAreEmpty)
{
    events = {{"P1", "Flu", "problem", 2}};
    // Removing the store folder before Start makes every read from the practice client fail during
    // the first run.
    std::filesystem::remove_all(WinDir() + "/QTMStore");
    Start({EventsStep(events)});
    // Without the store nothing of the practice client can be read: each page
    // that needs it says so, and the run goes on.
    EXPECT_TRUE(prompt.Informs.empty());
    QTreeView* configuration = Main().Summary()->View(DataSetId::HealthCheck);
    QTreeView* eventSummary = Main().Summary()->View(DataSetId::Events);
    const QModelIndex keys = configuration->model()->index(0, 1);
    EXPECT_TRUE(keys.data().toString().startsWith("Not checked: ")) << keys.data().toString().toStdString();
    // The summary shows rows through a filter, so its index is mapped back to the source model to
    // reach the data row the cell stands for.
    const int keyRow =
        Main().Summary()->Filter(DataSetId::HealthCheck)->mapToSource(keys).data(gui::DataRowRole).toInt();
    EXPECT_NE(Data().cdsHealthCheck.UncutText(keyRow, HealthCheckField::TestResultText).find("(EOleSysError)"),
              std::string::npos); // the class ends the whole text, which the preview shows
    ASSERT_EQ(Data().cdsTasks.RecordCount(), 1);
    EXPECT_TRUE(QString::fromStdString(Data().cdsTasks.Text(0, TaskField::REPORTNAME))
                    .startsWith("The upload queue cannot be read: "));
    EXPECT_TRUE(QString::fromStdString(Data().cdsTasks.Text(0, TaskField::TEXT))
                    .startsWith("Install the practice client: its store "));
    ShowPage("tsTasks");
    // The accessible description is left empty while a grid has rows, and says why the grid is
    // empty otherwise.
    EXPECT_EQ(View("tvTasks")->accessibleDescription(), "") << "it has the row";

    // With the store restored and rules present, the event summary has a row; clearing the rules
    // and running again leaves every grid empty, each with its own reason.
    std::filesystem::create_directories(WinDir() + "/QTMStore");
    ClickButton("cxButton2");
    EXPECT_EQ(eventSummary->accessibleDescription(), ""); // it has a row
    events.clear();
    ClickButton("cxButton2");
    EXPECT_EQ(View("tvTasks")->accessibleDescription(), "There are no upload tasks.");
    EXPECT_EQ(View("tvEvents")->accessibleDescription(), "There are no report event rules.");
    EXPECT_EQ(eventSummary->accessibleDescription(), "No problems found");
    EXPECT_EQ(configuration->accessibleDescription(), "No problems found");
    // More than 50 pixels that differ from the background show the empty-grid text is drawn, not
    // just set as a description.
    EXPECT_GT(InkPixels(configuration), 50); // the text is drawn
}

// What a screen reader, or a script on the accessibility bus, reads.
TEST_F(MainWindowTest, EveryControlHasAnAccessibleNameAndResultsReadAsWords)
{
    events = {{"P1", "Flu", "problem", 2}, {"P1", "QOF", "warning", 1}};
    Start({EventsStep(events)});
    // Every button, combo box, line edit and item view in the main window must carry a non-empty
    // accessible name.
    for (QWidget* widget : Main().findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                             qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractItemView*>(widget);
        if (!control || qobject_cast<QAbstractItemView*>(widget->parentWidget()))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Find<QToolButton>("cxButton1"))->text(QAccessible::Name), "Report");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Find<QLineEdit>("edtUserName"))->text(QAccessible::Name),
              "Username");

    QTreeView* summary = Main().Summary()->View(DataSetId::Events);
    // Reads the summary through its accessibility table, as assistive tools do, rather than
    // through the model.
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(summary)->tableInterface();
    ASSERT_NE(table, nullptr);
    std::vector<std::string> results;
    for (int row = 0; row < table->rowCount(); ++row)
        results.push_back(table->cellAt(row, 3)->text(QAccessible::Name).toStdString()); // after the reason
    // Sorted so that the check does not depend on the summary's row order.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{"Problem", "Warning"}));
}

TEST_F(MainWindowTest, TheConfigurationSummaryShowsResultsUncutAndTheTitleNamesTheProductOnce)
{
    // Set before Start so that the window title is built against it.
    QGuiApplication::setApplicationDisplayName("Orvane Support Dashboard");
    dir.Write("K4Support.INI", "[Application]\r\nCaption=Orvane Application Dashboard\r\n"
                               "[1]\r\nName=K4 uploader with a long name that must give way\r\nType=1\r\n"
                               "Path=%s\\K4Uploader.exe\r\nMinimumVersion=X9\r\nLatestVersion=X9\r\n");
    dir.Write("Program Files/K4Uploader.exe", "not an image");
    Start();
    // The window system appends the display name unless it is the title.
    EXPECT_EQ(Main().windowTitle(), "Orvane Application Dashboard");
    // The display name is made equal to the title, so the product name is not appended a second
    // time.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), Main().windowTitle());

    QTreeView* summary = Main().Summary()->View(DataSetId::HealthCheck);
    ASSERT_EQ(summary->model()->rowCount(), 1);
    const QModelIndex text = summary->model()->index(0, 1);
    ASSERT_EQ(text.data().toString(), "Value Not Available  [upgrade to X9]");
    // The result column is at least as wide as its full text, while the name column is narrower
    // than its long name, which gives way instead.
    EXPECT_GE(summary->columnWidth(1), summary->fontMetrics().horizontalAdvance(text.data().toString()));
    EXPECT_LT(summary->columnWidth(0),
              summary->fontMetrics().horizontalAdvance(summary->model()->index(0, 0).data().toString()));
}

// Side by side, with no stretch of sunken-looking space that reads as a pane
// whose value is missing.
TEST_F(MainWindowTest, TheStatusRowHasNoEmptyPane)
{
    Start();
    // Gaps between neighbouring panes are measured in order from left to right.
    auto* row = Find<QWidget>("pnStatusRow");
    std::vector<QRect> parts;
    for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        parts.push_back(child->geometry());
        if (auto* pane = qobject_cast<QLabel*>(child)) {
            EXPECT_FALSE(pane->text().isEmpty()) << child->objectName().toStdString();
        }
    }
    std::sort(parts.begin(), parts.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    for (std::size_t i = 1; i < parts.size(); ++i)
        EXPECT_LE(parts[i].left() - parts[i - 1].right(), 20) << "gap before part " << i;
    // The last part must reach within 2 pixels of the row's right edge, so no empty stretch is
    // left at the end either.
    EXPECT_GE(parts.back().right(), row->width() - 2);
}

TEST_F(MainWindowTest, SummariesListOnlyRowsAboveOkWithOneConditionAfterEveryRun)
{
    events = {{"P1", "Flu", "ok", 0},
              {"P1", "Flu", "warning", 1},
              {"P1", "QOF", "problem", 2},
              {"P1", "QOF", "unspecified", -1}};
    tasks = {{"P1", "Flu", "late", 45000, 2}, {"P1", "Flu", "done", 45001, 0}};
    Start({EventsStep(events), TasksStep(tasks)});
    // Two more runs after the one at start show that conditions are not added to the filters on
    // each run.
    ClickButton("cxButton2");
    ClickButton("cxButton2");

    for (const DataSetId summary : {DataSetId::HealthCheck, DataSetId::Events, DataSetId::Tasks, DataSetId::Logging})
        EXPECT_EQ(Main().Summary()->Filter(summary)->ConditionCount(), 1);
    // Only results above 0 reach the summaries: ok (0) and unspecified (-1) are left out, leaving
    // problem (2) and warning (1).
    EXPECT_EQ(SummaryNames(DataSetId::Events, 1), (std::vector<std::string>{"problem", "warning"}));
    EXPECT_EQ(SummaryNames(DataSetId::Tasks, 1), (std::vector<std::string>{"late"}));
}

TEST_F(MainWindowTest, UnspecifiedResultShowsLed3OnItsPageButNotInTheSummary)
{
    tasks = {{"P1", "Flu", "unknown", 45000, -1}, {"P1", "Flu", "late", 45001, 2}};
    Start({TasksStep(tasks)});
    ShowPage("tsTasks");

    QTreeView* grid = View("tvTasks");
    const QModelIndex unknown = FindRow(grid, ColumnOf(grid, "REPORTNAME"), "unknown");
    const QModelIndex late = FindRow(grid, ColumnOf(grid, "REPORTNAME"), "late");
    ASSERT_TRUE(unknown.isValid() && late.isValid());
    const int result = ColumnOf(grid, "RESULT");
    const QPoint belowShine(0, 3); // the lamp's colour, below its highlight
    const QColor unknownLed = PixelAt(grid, grid->visualRect(unknown.siblingAtColumn(result)).center() + belowShine);
    const QColor lateLed = PixelAt(grid, grid->visualRect(late.siblingAtColumn(result)).center() + belowShine);
    EXPECT_TRUE(Near(unknownLed, Led3)) << Name(unknownLed);
    EXPECT_TRUE(Near(lateLed, Led2)) << Name(lateLed);
    EXPECT_EQ(SummaryNames(DataSetId::Tasks, 1), (std::vector<std::string>{"late"}));
}

TEST_F(MainWindowTest, GroupRowsShowTheLedOfTheirWorstResult)
{
    const CheckStep checks{DataSetId::HealthCheck, [](Dashboard& dashboard, ICheckRunView&) {
                               // Replaces the health check rows with five rows of fixed results,
                               // then has the dashboard work out each group's result.
                               DataSet& rows = dashboard.Data().cdsHealthCheck;
                               rows.EmptyDataSet();
                               const std::vector<std::pair<const char*, int>> results{
                                   {"Mixed", 0}, {"Mixed", 2}, {"Mixed", 1}, {"Fine", 0}, {"Unknown", -1}};
                               for (const auto& [group, result] : results) {
                                   rows.Insert();
                                   rows.SetField("TestGroup", group);
                                   rows.SetField("TestName", std::string(group) + std::to_string(result));
                                   rows.SetField("TestResult", int32_t{result});
                               }
                               dashboard.UpdateCheckGroupResults();
                           }};
    Start({checks}, false);
    ShowPage("tsConfiguration");

    QTreeView* grid = View("tvHealthCheckStandard");
    // Mixed holds 0, 2 and 1, so its worst is 2; Fine holds only 0; Unknown holds only -1, which
    // draws no lamp, so the group band shows where the lamp would be.
    const std::vector<std::pair<QString, QColor>> expected{{"Mixed", Led2}, {"Fine", Led0}, {"Unknown", GroupBand}};
    for (const auto& [group, colour] : expected) {
        const QModelIndex row = FindRow(grid, 0, group);
        ASSERT_TRUE(row.isValid()) << group.toStdString();
        EXPECT_TRUE(grid->isExpanded(row));
        const QRect content = grid->visualRect(row);
        // Points 8 pixels into the lamp from its top-left corner, which the delegate places at a
        // fixed distance from the row's right end and top.
        const QPoint ledCentre(content.right() + 1 - gui::GroupRowDelegate::LedFromRight + 8,
                               content.top() + gui::GroupRowDelegate::LedFromTop + 8);
        const QColor drawn = PixelAt(grid, ledCentre);
        EXPECT_TRUE(Near(drawn, colour)) << group.toStdString() << " " << Name(drawn);
    }
}

TEST_F(MainWindowTest, FocusingAnEventsSummaryRowMakesItCurrentForTheDetailsWindow)
{
    events = {{"P1", "Flu", "Alpha", 2, "Event not permitted\r\n"},
              {"P1", "QOF", "Beta", 1, "Check it\r\n"},
              {"P1", "QOF", "Gamma", 0}};
    Start({EventsStep(events)});
    gui::EventDetailsWindow& editor = program->EventDetails();
    EXPECT_FALSE(editor.isVisible());

    // The button in column 0 of Alpha's row opens the event details window on that row.
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Alpha", 0); // "Edit"
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowTitle(), "Event details");
    EXPECT_EQ(Shown(editor, "Report"), "Alpha");
    // Line breaks stored as CR LF are shown as plain newlines.
    EXPECT_EQ(editor.Problems()->toPlainText(), "Event not permitted\n");

    ShowPage("tsSummary");
    QTreeView* summary = Main().Summary()->View(DataSetId::Events);
    const QModelIndex beta = FindRow(summary, 1, "Beta");
    // Clicking a summary row moves the events data set's current row, and both the details window
    // and the events page follow it.
    ClickCell(summary, beta);
    EXPECT_EQ(Data().cdsEvents.CurrentRow(), DataRowOf(beta));
    EXPECT_EQ(Shown(editor, "Report"), "Beta");
    EXPECT_EQ(editor.Problems()->toPlainText(), "Check it\n");
    EXPECT_EQ(DataRowOf(View("tvEvents")->currentIndex()), DataRowOf(beta)); // the page follows too
}

TEST_F(MainWindowTest, TaskDetailsFollowRefillsHideOnCloseAndReopenOnTheCurrentRow)
{
    const TDateTime now = platform::Now();
    tasks = {{"P1", "QOF", "One", now - 1, 1, "line 1\r\nline 2\r\n"}, {"P1", "QOF", "Two", now - 2, 0}};
    Start({TasksStep(tasks)});
    gui::TaskDetailsWindow& editor = program->TaskDetails();

    ClickRowButton("tsTasks", "tvTasks", "REPORTNAME", "Two", 0); // "View"
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowTitle(), "Task details");
    EXPECT_EQ(Shown(editor, "Report"), "Two");
    // A task whose completion time is not set shows an empty value, not a date.
    EXPECT_EQ(Shown(editor, "Completed"), ""); // not set

    tasks = {{"P2", "Flu", "Three", now, 2, "File not found\r\n"}};
    // A run that refills the tasks brings the open window onto the refilled current row without
    // reopening it.
    ClickButton("cxButton2");
    EXPECT_EQ(Shown(editor, "Report"), "Three");
    EXPECT_EQ(editor.Problems()->toPlainText(), "File not found\n");

    // Closing only hides the window; it is shown again later by ShowDetails.
    editor.close();
    EXPECT_FALSE(editor.isVisible());
    tasks.push_back({"P2", "Flu", "Four", now - 3, 0});
    ClickButton("cxButton2");
    ShowPage("tsTasks");
    QTreeView* grid = View("tvTasks");
    // The refill leaves its last-added row current, which is Four, not Three.
    EXPECT_EQ(Data().cdsTasks.AsString("REPORTNAME"), "Four"); // the refill left the last one current
    ClickCell(grid, FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Three"));
    // Reopens on whatever row is current at the moment, here Three.
    editor.ShowDetails();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(Shown(editor, "Report"), "Three");

    // A run with no tasks leaves no current row, so every shown value becomes empty.
    tasks.clear();
    ClickButton("cxButton2");
    EXPECT_EQ(Shown(editor, "Report"), "");
    EXPECT_EQ(editor.Problems()->toPlainText(), "");
}

TEST_F(MainWindowTest, FailingStepBecomesItsRowAndTheWindowStaysUsable)
{
    bool fail = true;
    const CheckStep failing{DataSetId::Tasks, [&fail](Dashboard&, ICheckRunView&) {
                                // Throws only while fail is set, so a later run without the
                                // failure can be checked too.
                                if (fail)
                                    throw EConvertError("'x' is not a valid integer value");
                            }};
    events = {{"P1", "Flu", "Alpha", 2}};
    Start({failing, EventsStep(events)});

    EXPECT_TRUE(prompt.Informs.empty());
    // The failure is written to the log with its exception class and message instead of being
    // shown in a dialog.
    EXPECT_NE(ReadFile(dir.Path() / "K4Support.log").find("EConvertError ('x' is not a valid integer value)"),
              std::string::npos);
    // Updates to the failing step's grid are enabled again after the exception.
    EXPECT_TRUE(Find<QWidget>("grdTasks")->updatesEnabled());
    EXPECT_EQ(Data().cdsEvents.RecordCount(), 1); // the steps after the failure ran
    // Counts the task rows that report the failed step; the failure becomes one such row.
    const auto failedRows = [this] {
        int rows = 0;
        for (int row = 0; row < Data().cdsTasks.RecordCount(); ++row)
            rows +=
                Data().cdsTasks.Text(row, TaskField::REPORTNAME).starts_with("The upload queue cannot be read") ? 1 : 0;
        return rows;
    };
    EXPECT_EQ(failedRows(), 1);
    EXPECT_TRUE(Main().isVisible());

    fail = false;
    ClickButton("cxButton2");
    // A run without the failure removes that row again.
    EXPECT_EQ(failedRows(), 0);
    EXPECT_TRUE(prompt.Informs.empty());
}

TEST_F(MainWindowTest, ReportButtonWritesBothReportsAndOpensTheHtml)
{
    Start();
    ClickButton("cxButton1");
    EXPECT_TRUE(prompt.Informs.empty());
    ASSERT_EQ(desktop.Opened.size(), 1u);
    // The report files are written under the scratch folder's Temp/K4, and only the HTML one is
    // opened.
    EXPECT_EQ(desktop.Opened[0], dir.Str() + "/Temp/K4/report.html");
    EXPECT_TRUE(std::filesystem::exists(dir.Str() + "/Temp/K4/report.xml"));
}

TEST_F(MainWindowTest, SaveFilesCollectsIntoTheReportFolderAndOpensIt)
{
    dir.Write("Program Files/DuvoroDuzo/K4/Client/upload.log", "log");
    Start();
    // Report runs first, so its files are already in the folder when Save files, the btnRefresh
    // button, collects them.
    ClickButton("cxButton1");
    ClickButton("btnRefresh");
    EXPECT_TRUE(prompt.Informs.empty());
    const std::string folder = dir.Str() + "/Temp/K4";
    // The first open is the report's HTML; the second is the collection folder itself.
    ASSERT_EQ(desktop.Opened.size(), 2u);
    EXPECT_EQ(desktop.Opened[1], folder);
    for (const char* name : {"report.xml", "reportEvents.xml", "delta.xml", "indexSnapshot.xml", "upload.log"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    int bundles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Exactly one bundle is written, each with a .sha256 file of the same name beside it.
        if (name.starts_with("K4Support-") && name.ends_with(".zip")) {
            ++bundles;
            EXPECT_TRUE(std::filesystem::exists(entry.path().string() + ".sha256")) << name;
        }
    }
    EXPECT_EQ(bundles, 1);
}

// Links another local user planted in the collection folder are replaced,
// never written through, by Report and Save files alike.
TEST_F(MainWindowTest, ReportAndSaveFilesNeverWriteThroughPlantedLinks)
{
    const std::string victim = dir.Write("victim", "someone else's");
    dir.Write("Program Files/DuvoroDuzo/K4/Client/upload.log", "log");
    const std::filesystem::path folder = dir.Path() / "Temp/K4";
    std::filesystem::create_directories(folder);
    for (const char* name : {"report.xml", "report.html", "upload.log", "delta.xml"})
        std::filesystem::create_symlink(victim, folder / name);
    Start();
    ClickButton("cxButton1");
    ClickButton("btnRefresh");
    EXPECT_TRUE(prompt.Informs.empty()) << prompt.Informs.front();
    // The file the links point at must keep its text, and each name must hold a file of its own
    // afterwards.
    EXPECT_EQ(ReadFile(victim), "someone else's");
    for (const char* name : {"report.xml", "report.html", "upload.log", "delta.xml"})
        EXPECT_FALSE(std::filesystem::is_symlink(folder / name)) << name;
}

// A token the user cannot read may be inside: the notice line says so.
TEST_F(MainWindowTest, SaveFilesSaysWhenRedactionIsIncomplete)
{
    // A folder under the token file's name is something that cannot be read as a file, so its
    // contents cannot be checked for secrets.
    std::filesystem::create_directories(dir.Path() / "Program Files/DuvoroDuzo/K4/Client/service.token");
    Start();
    ClickButton("btnRefresh");
    const QString notice = Find<QLabel>("lblNotice")->text();
    EXPECT_TRUE(notice.contains("redaction incomplete: the service token file")) << notice.toStdString();
}

// The check box beside Save files: names become pseudonyms in the bundle,
// whose key stays beside it and the notice says so.
TEST_F(MainWindowTest, ObfuscateBoxPutsPseudonymsIntoTheBundle)
{
    Start();
    // With the box checked, Save files writes a single key file beside the bundle.
    Find<QCheckBox>("chkObfuscate")->setChecked(true);
    ClickButton("btnRefresh");
    int keys = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "Temp/K4"))
        keys += entry.path().filename().string().ends_with(".zip.pseudonyms.txt") ? 1 : 0;
    EXPECT_EQ(keys, 1);
    const QString notice = Find<QLabel>("lblNotice")->text();
    EXPECT_TRUE(notice.contains("with pseudonyms; their key")) << notice.toStdString();
}

} // namespace
} // namespace k4::test
