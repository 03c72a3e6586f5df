// The window as support staff live in it: resizing, what it remembers, header
// sort, the filter box, copying rows, the keyboard and the context menus, the
// detail windows and what accessibility tools read.
#include "GuiTestSupport.h"

#include "app/gui/StatusPane.h"
#include "events/gui/EventDetailsWindow.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Desktop.h"
#include "upload/gui/TaskDetailsWindow.h"
#include "widgets/ButtonColumnDelegate.h"
#include "widgets/DataSetModel.h"
#include "widgets/GridFilterBox.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <thread>

namespace k4::test {
namespace {

// Order of the Events page's row buttons. The values are the indices ColumnOfButton takes, so Edit
// is 0 and Send test is 4.
enum EventButton {
    EditButton,
    BrowseButton,
    TouchButton,
    TriggerButton,
    SendTestButton,
    SendLatestButton,
    DeleteButton
};

class WindowTest : public DashboardTest {
protected:
    // Four event rows under two practices: P12345 has Audit (results 0 and 2) and Flu (1), and
    // P67890 has Flu (0). Two rows carry reasons, one with a CRLF inside. There are two task rows,
    // one at 2 with a reason.
    WindowTest()
    {
        const TDateTime now = platform::Now();
        events = {{"P12345", "Audit", "Quarterly audit extract", 0},
                  {"P12345", "Audit", "Monthly audit extract", 2, "Key file missing\r\nsecond line"},
                  {"P12345", "Flu", "Flu vaccinations", 1, "Output file is old"},
                  {"P67890", "Flu", "Flu follow-up report", 0}};
        tasks = {{"P12345", "Audit", "Quarterly audit extract", now - 2, 0},
                 {"P12345", "Audit", "Monthly audit extract", now - 1, 2, "Upload failed"}};
    }
    // Both pages get their rows from scripted steps instead of real checks.
    void StartWithRows() { Start({EventsStep(events), TasksStep(tasks)}); }

    // Typed lookup for the grid class that offers NewRowMenu.
    gui::GridView* Grid(const char* name) const { return Find<gui::GridView>(name); }
    // Group rows, marked by GroupRowRole, are skipped, so the result is the data rows in the order
    // shown.
    std::vector<QString> Column(QTreeView* view, const char* field) const
    {
        std::vector<QString> texts;
        for (const QModelIndex& row : AllRows(view))
            if (!row.data(gui::GroupRowRole).toBool())
                texts.push_back(row.siblingAtColumn(ColumnOf(view, field)).data().toString());
        return texts;
    }
    // Keyboard tests need the window active; the check fails the test if it never becomes so.
    void Activate() const
    {
        Main().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Main()));
    }
    // Makes a row current in a grid that has the focus.
    void FocusRow(QTreeView* view, const char* field, const QString& text) const
    {
        Activate();
        view->setFocus();
        view->setCurrentIndex(FindRow(view, ColumnOf(view, field), text));
        // Lets the focus and current-row changes settle before any keys are sent.
        QApplication::processEvents();
    }
    // Builds 'text [shortcut]' for each action, dropping separators and leaving the bracket off
    // when there is no shortcut, e.g. 'Browse' or 'Edit [Return]'.
    static std::vector<QString> MenuTexts(QMenu* menu)
    {
        std::vector<QString> texts;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                texts.push_back(action->text() +
                                (action->shortcut().isEmpty() ? "" : " [" + action->shortcut().toString() + "]"));
        return texts;
    }
};

TEST_F(WindowTest, OpensAtTheDesignSizeAndColumnsFollowAResize)
{
    StartWithRows();
    // The window opens at 792 by 566. A minimum size that differs from the maximum shows it can be
    // resized.
    EXPECT_EQ(Main().size(), QSize(792, 566));
    EXPECT_NE(Main().minimumSize(), Main().maximumSize()); // resizable

    ShowPage("tsTasks");
    QTreeView* tasksView = View("tvTasks");
    const int created = ColumnOf(tasksView, "CREATED");
    const int report = ColumnOf(tasksView, "REPORTNAME");
    const int dateWidth = tasksView->columnWidth(created);
    const int reportWidth = tasksView->columnWidth(report);
    // At the design size the names and the reason take room before the dates,
    // and no header is cut.
    const QFontMetrics headerFont(tasksView->header()->font());
    // Column 0 is skipped, and so are button columns, as they hold buttons rather than captions.
    for (int column = 1; column < tasksView->model()->columnCount(); ++column) {
        if (RowButtons(tasksView)->ButtonOfColumn(column) >= 0)
            continue;
        const QString caption = tasksView->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_LE(headerFont.horizontalAdvance(caption), tasksView->columnWidth(column)) << caption.toStdString();
    }
    // The names and the reason each keep at least 40 pixels.
    EXPECT_GE(reportWidth, 40);
    EXPECT_GE(tasksView->columnWidth(ColumnOf(tasksView, "TEXT")), 40);
    // At 1200 by 850 the report column must grow by more than 50 pixels and the date column must
    // not shrink.
    Main().resize(1200, 850);
    QTest::qWait(20);                                      // stretched sections are laid out after the resize
    EXPECT_GE(tasksView->columnWidth(created), dateWidth); // dates have their whole width again
    // names take the room, shared with the reason beside the light
    EXPECT_GT(tasksView->columnWidth(report), reportWidth + 50);

    // Every header says what its column holds, and at this size no text is cut.
    for (const char* page : {"tsEvents", "tsTasks", "tsConfiguration"}) {
        ShowPage(page);
        // The first grid under each page.
        auto* view = Main().findChild<QWidget*>(page)->findChild<QTreeView*>();
        const QFontMetrics metrics(view->font());
        for (int column = 1; column < view->model()->columnCount(); ++column) {
            // Hidden columns and button columns are left out; not every page's grid has row
            // buttons, hence the null check.
            if (view->isColumnHidden(column) || (RowButtons(view) && RowButtons(view)->ButtonOfColumn(column) >= 0))
                continue;
            const QString caption = view->model()->headerData(column, Qt::Horizontal).toString();
            EXPECT_FALSE(caption.isEmpty()) << page << " column " << column;
            EXPECT_LE(metrics.horizontalAdvance(caption), view->columnWidth(column)) << caption.toStdString();
            // Cell texts are measured only in grids without word wrap, with 8 pixels of margin;
            // group rows and multi-line texts are left out.
            for (const QModelIndex& row : view->wordWrap() ? std::vector<QModelIndex>() : AllRows(view)) {
                const QString text = row.siblingAtColumn(column).data().toString();
                if (!row.data(gui::GroupRowRole).toBool() && !text.contains('\n')) {
                    EXPECT_LE(metrics.horizontalAdvance(text) + 8, view->columnWidth(column))
                        << page << ": " << text.toStdString();
                }
            }
        }
    }
    ShowPage("tsTasks");
    // The date columns carry worded captions rather than their field names.
    EXPECT_EQ(tasksView->model()->headerData(created, Qt::Horizontal).toString(), "Created");
    EXPECT_EQ(tasksView->model()->headerData(ColumnOf(tasksView, "LASTSUCCESS"), Qt::Horizontal).toString(),
              "Last success");
    EXPECT_EQ(tasksView->model()->headerData(ColumnOf(tasksView, "COMPLETED"), Qt::Horizontal).toString(), "Completed");
}

// The check run leaves the last row current; the grids still open at their
// first rows, on the Problems page and on a page shown later.
TEST_F(WindowTest, TheConfigurationBoxAndPageOpenAtTheirTop)
{
    // Forty failing checks in one group, Check 10 to Check 49, give both grids more rows than fit,
    // so each must scroll.
    const CheckStep checks{DataSetId::HealthCheck, [](Dashboard& dashboard, ICheckRunView&) {
                               DataSet& rows = dashboard.Data().cdsHealthCheck;
                               rows.EmptyDataSet();
                               for (int i = 10; i < 50; ++i) {
                                   rows.Insert();
                                   rows.SetField("TestGroup", "Files");
                                   rows.SetField("TestName", "Check " + std::to_string(i));
                                   rows.SetField("TestResult", int32_t{2});
                               }
                               dashboard.UpdateCheckGroupResults();
                           }};
    Start({checks}, false);
    QApplication::processEvents();
    QTreeView* box = View("tvConfigSumm");
    // The scroll range must exist, or a value of 0 would prove nothing.
    ASSERT_GT(box->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(box->verticalScrollBar()->value(), 0);
    ShowPage("tsConfiguration");
    QApplication::processEvents();
    QTreeView* page = View("tvHealthCheckStandard");
    ASSERT_GT(page->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
}

// A notice above the status row takes no room from the page tabs: they never
// scroll or cut their texts, and a long notice wraps rather than widen the
// window.
TEST_F(WindowTest, ThePageTabsStayWholeBesideANoticeAtEverySize)
{
    StartWithRows();
    QTabBar* tabs = Find<QTabWidget>("pgSupport")->tabBar();
    auto* notice = Find<QLabel>("lblNotice");
    // The starting size and a larger one. The notice is over 120 characters long, so it must wrap
    // at both.
    for (const QSize size : {QSize(792, 566), QSize(1200, 850)}) {
        Main().resize(size);
        notice->setText("Vellix output file " + QString(120, 'x') + ".csv now dated 17/12/2026 10:00:00");
        notice->show();
        QApplication::processEvents();
        // An unchanged width means the notice wrapped rather than widened the window.
        EXPECT_EQ(Main().width(), size.width());
        EXPECT_GE(tabs->height(), tabs->sizeHint().height()); // room for every tab whole
        // Every tab's rectangle ends inside the bar, so no tab is cut.
        for (int tab = 0; tab < tabs->count(); ++tab)
            EXPECT_LE(tabs->tabRect(tab).bottom(), tabs->height()) << tabs->tabText(tab).toStdString();
        // The bar itself ends inside its parent.
        EXPECT_LE(tabs->geometry().bottom(), tabs->parentWidget()->height());
        notice->hide();
    }
}

TEST_F(WindowTest, RemembersPlaceSizePageAndColumnWidthsBetweenRuns)
{
    StartWithRows();
    // Moved and resized within the test screen.
    Main().setGeometry(40, 50, 720, 700); // on the test screen (800x800)
    const QPoint place = Main().pos();
    ShowPage("tsTasks");
    const int created = ColumnOf(View("tvTasks"), "CREATED");
    // A width unlike the default, so its restore can be told apart from it.
    View("tvTasks")->header()->resizeSection(created, 190);
    // Close, then reset the program, so the next Start builds a new window from what the previous
    // run saved.
    Main().close();
    program.reset();

    StartWithRows();
    EXPECT_EQ(Main().size(), QSize(720, 700));
    EXPECT_EQ(Main().pos(), place);
    EXPECT_EQ(Find<QTabWidget>("pgSupport")->currentWidget(), Find<QWidget>("tsTasks"));
    EXPECT_EQ(View("tvTasks")->columnWidth(created), 190);
    // The third run checks that the maximised state is restored.
    Main().showMaximized();
    QApplication::processEvents();
    Main().close();
    program.reset();

    StartWithRows();
    EXPECT_TRUE(Main().windowState() & Qt::WindowMaximized);
}

TEST_F(WindowTest, AHeaderClickSortsWithinTheGroups)
{
    StartWithRows();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    // Rows start in ascending name order within each group: Monthly comes before Quarterly under
    // Audit.
    EXPECT_EQ(Column(view, "REPORTNAME"), (std::vector<QString>{"Monthly audit extract", "Quarterly audit extract",
                                                                "Flu vaccinations", "Flu follow-up report"}));
    QHeaderView* header = view->header();
    const int report = ColumnOf(view, "REPORTNAME");
    // Clicks 10 pixels into the report section of the header, halfway down it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(report) + 10, header->height() / 2));
    QApplication::processEvents();
    EXPECT_EQ(header->sortIndicatorSection(), report);
    // One click turns the order descending. Only Audit has two rows, so only those swap; each Flu
    // group keeps its single row.
    const std::vector<QString> descending{"Quarterly audit extract", "Monthly audit extract", "Flu vaccinations",
                                          "Flu follow-up report"};
    EXPECT_EQ(Column(view, "REPORTNAME"), descending);
    // groups stay where they were, each still expanded
    EXPECT_EQ(FindRow(view, 0, "P12345").row(), 0);
    EXPECT_TRUE(view->isExpanded(FindRow(view, 0, "P67890")));

    // Monthly has result 2, the highest, so it comes first.
    view->sortByColumn(ColumnOf(view, "RESULT"), Qt::DescendingOrder);
    EXPECT_EQ(Column(view, "REPORTNAME").front(), "Monthly audit extract");
}

TEST_F(WindowTest, TheFilterNarrowsRowsAndGroupsAndSaysHowMany)
{
    StartWithRows();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    auto* filter = Find<QLineEdit>("edtFilterEvents");
    auto* count = Find<QLabel>("edtFilterEventsCount");
    // The count label stays hidden while no filter is set.
    EXPECT_TRUE(count->isHidden());

    Activate();
    view->setFocus();
    // Ctrl+F in the grid moves focus to its filter box.
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(filter->hasFocus());
    // Words match regardless of case, and the row must match both. FLU and p12 fit only Flu
    // vaccinations, as the other Flu row belongs to P67890.
    QTest::keyClicks(filter, "FLU p12");
    EXPECT_EQ(Column(view, "REPORTNAME"), std::vector<QString>{"Flu vaccinations"});
    EXPECT_FALSE(FindRow(view, 0, "P67890").isValid()); // a group with no rows shown goes
    EXPECT_FALSE(FindRow(view, 0, "Audit").isValid());
    EXPECT_TRUE(FindRow(view, 0, "Flu").isValid());
    // Shown data rows out of all data rows: 1 of 4.
    EXPECT_EQ(count->text(), "1 of 4 rows");
    EXPECT_FALSE(count->isHidden());

    // words of hidden columns count too (the reason)
    filter->setText("missing");
    EXPECT_EQ(Column(view, "REPORTNAME"), std::vector<QString>{"Monthly audit extract"});
    filter->setText("nothing like it");
    // With no match the grid is empty, and its accessible description says why.
    EXPECT_EQ(AllRows(view).size(), 0u);
    EXPECT_EQ(view->accessibleDescription(), "No rows contain \"nothing like it\".");

    // Escape in the filter box clears it, restoring all four rows and hiding the count.
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_EQ(filter->text(), "");
    EXPECT_EQ(Column(view, "REPORTNAME").size(), 4u);
    EXPECT_TRUE(count->isHidden());
}

TEST_F(WindowTest, AFilteredGroupShowsTheWorstResultOfItsShownRows)
{
    // One group, Mixed, with Alpha at 0 and Beta at 2.
    const CheckStep checks{DataSetId::HealthCheck, [](Dashboard& dashboard, ICheckRunView&) {
                               DataSet& rows = dashboard.Data().cdsHealthCheck;
                               rows.EmptyDataSet();
                               for (const auto& [name, result] : {std::pair{"Alpha", 0}, {"Beta", 2}}) {
                                   rows.Insert();
                                   rows.SetField("TestGroup", "Mixed");
                                   rows.SetField("TestName", name);
                                   rows.SetField("TestResult", int32_t{result});
                               }
                               dashboard.UpdateCheckGroupResults();
                           }};
    Start({checks}, false);
    ShowPage("tsConfiguration");
    QTreeView* view = View("tvHealthCheckStandard");
    EXPECT_FALSE(FindRow(view, 0, "Mixed").data(gui::GroupResultRole).isValid()); // the check run's own: 2
    // Filtering to Alpha leaves only a row at 0, so the group's shown result becomes 0.
    Find<QLineEdit>("edtFilterHealthCheck")->setText("alpha");
    EXPECT_EQ(FindRow(view, 0, "Mixed").data(gui::GroupResultRole), QVariant(0));
    Find<QLineEdit>("edtFilterHealthCheck")->setText("problem"); // pictures match by their descriptions
    // Only Beta is left, so the group shows 2 and the count reads 1 of 2.
    EXPECT_EQ(FindRow(view, 0, "Mixed").data(gui::GroupResultRole), QVariant(2));
    EXPECT_EQ(Find<QLabel>("edtFilterHealthCheckCount")->text(), "1 of 2 rows");
}

TEST_F(WindowTest, CtrlCCopiesTheSelectedRowsWithTheirReason)
{
    StartWithRows();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    // Monthly becomes current and selected; Select then adds Flu vaccinations without clearing it.
    FocusRow(view, "REPORTNAME", "Monthly audit extract");
    const QModelIndex flu = FindRow(view, ColumnOf(view, "REPORTNAME"), "Flu vaccinations");
    view->selectionModel()->select(flu, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Cleared first, so the text read back comes from this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // Empty lines are dropped, so 3 means one header line and two rows.
    QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    // a header line names what each text is
    EXPECT_TRUE(lines.takeFirst().startsWith("PRACTICECODE\tPROJECT\tPermission\tReport\t"));
    EXPECT_TRUE(lines[0].startsWith("P12345\tAudit\tAlways send\tMonthly audit extract\t")) << lines[0].toStdString();
    // the reason follows its light, its lines joined
    EXPECT_TRUE(lines[0].contains("\tProblem\tKey file missing; second line\t")) << lines[0].toStdString();
    // The second row, Flu vaccinations, carries its reason after a tab.
    EXPECT_TRUE(lines[1].contains("Flu vaccinations") && lines[1].contains("\tOutput file is old"));
    // the notice line says what went, or why nothing did
    EXPECT_EQ(Find<QLabel>("lblNotice")->text(), "Copied 2 rows to the clipboard");
    // With no selection, Ctrl+C copies nothing and the notice says why.
    view->clearSelection();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Find<QLabel>("lblNotice")->text(), "Nothing to copy: select a row first");
}

// The desktop's opener fails after the button's action has ended, on a thread
// of its own; the window still says why nothing opened.
TEST_F(WindowTest, AnOpenerThatFailsLaterIsNamedInTheNoticeLine)
{
    StartWithRows();
    // The failure is reported from another thread and joined, so it is over before the window's
    // pending events run.
    std::thread([] {
        platform::ReportOpenFailure("Could not open \"report.html\": \"xdg-open\" ended with status 3");
    }).join();
    QApplication::processEvents();
    // Checked after the pending events have run.
    EXPECT_EQ(Find<QLabel>("lblNotice")->text(), "Could not open \"report.html\": \"xdg-open\" ended with status 3");
}

TEST_F(WindowTest, EnterOpensTheDetailsAndEscapeOrCloseClosesThem)
{
    StartWithRows();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    FocusRow(view, "REPORTNAME", "Flu vaccinations");
    // Return on a row opens the event details window.
    QTest::keyClick(view, Qt::Key_Return);
    gui::DetailWindow& editor = program->EventDetails();
    ASSERT_TRUE(editor.isVisible());
    const QAbstractItemModel* fields = editor.Fields()->model();
    std::map<QString, QString> shown;
    // Maps each field label in column 0 to its value in column 1.
    for (int row = 0; row < fields->rowCount(); ++row)
        shown[fields->index(row, 0).data().toString()] = fields->index(row, 1).data().toString();
    EXPECT_EQ(shown["Report"], "Flu vaccinations");
    EXPECT_EQ(shown["Rule id"], "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    EXPECT_EQ(shown["Permission"], "Always send");
    // The raw field name is never used as a label; that value appears under Rule id.
    EXPECT_EQ(shown.count("RULEID"), 0u);

    // a field's whole value is copied
    editor.Fields()->setCurrentIndex(fields->index(0, 0));
    QTest::keyClick(editor.Fields(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");

    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible());

    ShowPage("tsTasks");
    QTreeView* tasksView = View("tvTasks");
    FocusRow(tasksView, "REPORTNAME", "Monthly audit extract");
    // Key_Enter, the keypad key, opens the task details just as Return does.
    QTest::keyClick(tasksView, Qt::Key_Enter);
    gui::DetailWindow& task = program->TaskDetails();
    ASSERT_TRUE(task.isVisible());
    // The button box's Close button hides the window too.
    QTest::mouseClick(task.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close), Qt::LeftButton);
    EXPECT_FALSE(task.isVisible());
}

TEST_F(WindowTest, ArrowKeysReachTheRowButtonsAndEnterPressesTheOneFocused)
{
    StartWithRows();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    FocusRow(view, "REPORTNAME", "Flu vaccinations");
    gui::ButtonColumnDelegate* buttons = RowButtons(view);
    // Right from a data cell lands on the first button column, Edit.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->currentIndex().column(), buttons->ColumnOfButton(EditButton));
    // SendTestButton is 4, so four more presses step from Edit through Browse, Touch and Trigger
    // to Send test.
    for (int i = 0; i < SendTestButton; ++i)
        QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->currentIndex().column(), buttons->ColumnOfButton(SendTestButton));
    EXPECT_EQ(view->currentIndex().data(Qt::AccessibleTextRole).toString(), "Send test");
    // Return presses the focused button instead of opening the details.
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(prompt.Informs.size(), 1u);
    // Send test it was: these rules' target has no key, which it says before asking
    EXPECT_EQ(prompt.Informs[0].rfind("Cannot send to this rule's target: key  missing", 0), 0u) << prompt.Informs[0];
    // Send test ran, not Edit: no details window opened, and the cursor stays on the row.
    EXPECT_FALSE(program->EventDetails().isVisible());
    EXPECT_EQ(Data().cdsEvents.AsString("REPORTNAME"), "Flu vaccinations");

    // The answer to the delete question is no, so the row is kept.
    prompt.Answers = {false};
    QTest::keyClick(view, Qt::Key_Delete); // the Delete button's key asks first
    ASSERT_EQ(prompt.Questions.size(), 1u);
}

TEST_F(WindowTest, TheContextMenuListsTheRowsActionsOnEachPage)
{
    // A log file, so the Logging page has a row to show a menu for.
    dir.Write("Program Files/DuvoroDuzo/K4/Client/upload.log", "x");
    StartWithRows();
    const std::vector<QString> eventActions{"Edit [Return]", "Browse",      "Touch output file", "Trigger event",
                                            "Send test",     "Send latest", "Delete [Del]",      "Copy [Ctrl+C]"};
    ShowPage("tsEvents");
    gui::GridView* events = Grid("tvEvents");
    FocusRow(events, "REPORTNAME", "Flu vaccinations");
    // Shift+F10 opens it at the row with its first action highlighted, as
    // native menus do, so that Enter takes it; read it while it is open
    std::vector<QString> shown;
    QString highlighted;
    // Queued before the key press. Shift+F10 opens the menu inside that press, so this zero-delay
    // timer runs while the menu is up, reads it and closes it, which lets keyClick return.
    QTimer::singleShot(0, [&shown, &highlighted] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = MenuTexts(menu);
            highlighted = menu->activeAction() ? menu->activeAction()->text() : QString();
            menu->close();
        }
    });
    QTest::keyClick(events, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(shown, eventActions);
    EXPECT_EQ(highlighted, "Edit");

    // NewRowMenu hands back a menu the caller owns; the unique_ptr deletes each one when it is
    // replaced.
    std::unique_ptr<QMenu> menu(events->NewRowMenu());
    menu->actions().front()->trigger(); // Edit
    EXPECT_TRUE(program->EventDetails().isVisible());

    // a group row: Collapse or Expand, and Copy of the group's rows
    const QPersistentModelIndex audit = FindRow(events, 0, "Audit");
    events->setCurrentIndex(audit);
    menu.reset(events->NewRowMenu());
    EXPECT_EQ(MenuTexts(menu.get()), (std::vector<QString>{"Collapse [Left]", "Copy [Ctrl+C]"}));
    // Collapse is the first action; the next menu offers Expand instead.
    menu->actions().front()->trigger();
    EXPECT_FALSE(events->isExpanded(audit));
    menu.reset(events->NewRowMenu());
    EXPECT_EQ(MenuTexts(menu.get()), (std::vector<QString>{"Expand [Right]", "Copy [Ctrl+C]"}));
    QApplication::clipboard()->clear();
    // Copy is the last action.
    menu->actions().back()->trigger(); // a collapsed group's rows too
    const QStringList lines = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3); // the header line, then the group's rows
    EXPECT_TRUE(lines[1].contains("Monthly audit extract") && lines[2].contains("Quarterly audit extract"));

    ShowPage("tsTasks");
    gui::GridView* tasksView = Grid("tvTasks");
    FocusRow(tasksView, "REPORTNAME", "Monthly audit extract");
    menu.reset(tasksView->NewRowMenu());
    // Task rows offer View and Abandon before Copy.
    EXPECT_EQ(MenuTexts(menu.get()), (std::vector<QString>{"View [Return]", "Abandon", "Copy [Ctrl+C]"}));

    ShowPage("tsLogging");
    gui::GridView* logFiles = Grid("tvLogFiles");
    FocusRow(logFiles, "Name", "upload.log");
    menu.reset(logFiles->NewRowMenu());
    EXPECT_EQ(MenuTexts(menu.get()), (std::vector<QString>{"Delete [Del]", "Edit [Return]", "Copy [Ctrl+C]"}));
    // Index 1 is Edit here. It opens the log through the desktop object, which records one open.
    menu->actions()[1]->trigger();
    EXPECT_EQ(desktop.Opened.size(), 1u);

    ShowPage("tsSummary"); // a grid without row buttons
    gui::GridView* problems = Grid("tvEventSumm");
    problems->setFocus();
    ASSERT_FALSE(AllRows(problems).empty());
    // Makes the first row of the Problems grid current; only Copy is offered.
    problems->setCurrentIndex(AllRows(problems).front());
    menu.reset(problems->NewRowMenu());
    EXPECT_EQ(MenuTexts(menu.get()), std::vector<QString>{"Copy [Ctrl+C]"});
}

TEST_F(WindowTest, TabRunsFromTheCommandsToThePageTabsFilterGridAndStatusRow)
{
    StartWithRows();
    ShowPage("tsEvents");
    Activate();
    // Tab order starts at cxButton2. Nine stops are recorded, each read before the Tab that leaves
    // it.
    Find<QToolButton>("cxButton2")->setFocus(Qt::TabFocusReason);
    std::vector<QString> order;
    for (int i = 0; i < 9; ++i) {
        QWidget* focused = QApplication::focusWidget();
        order.push_back(focused ? focused->objectName() : "none");
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    auto* tabs = Find<QTabWidget>("pgSupport");
    // The tab bar has no fixed name, so its own objectName is the one expected.
    EXPECT_EQ(order, (std::vector<QString>{"cxButton2", "cxButton1", "btnRefresh", "chkObfuscate",
                                           tabs->tabBar()->objectName(), "edtFilterEvents", "tvEvents", "prvEvents",
                                           "pnPracticeCode"}));

    // the page tabs move with Up and Down too
    tabs->tabBar()->setFocus(Qt::TabFocusReason);
    // Down from Events selects Tasks; two Ups from there pass Events and land on Configuration.
    QTest::keyClick(tabs->tabBar(), Qt::Key_Down);
    EXPECT_EQ(tabs->currentWidget()->objectName(), "tsTasks");
    QTest::keyClick(tabs->tabBar(), Qt::Key_Up);
    QTest::keyClick(tabs->tabBar(), Qt::Key_Up);
    EXPECT_EQ(tabs->currentWidget()->objectName(), "tsConfiguration");
}

TEST_F(WindowTest, StatusPanesAndTheClockGiveAccessibilityToolsTheirTexts)
{
    Start();
    auto* practice = Find<gui::StatusPane>("pnPracticeCode");
    // Each pane's accessible name is its label followed by the shown text.
    EXPECT_EQ(practice->accessibleName(), "Practice code " + practice->text());
    auto* clinical = Find<gui::StatusPane>("pnClinSystem");
    EXPECT_EQ(clinical->accessibleName(), "Clinical system " + clinical->text());
    auto* clock = Find<QLabel>("clkTime");
    // The clock's accessible name equals its shown time, which must not be empty.
    EXPECT_EQ(clock->accessibleName(), clock->text());
    EXPECT_FALSE(clock->text().isEmpty());
}

} // namespace
} // namespace k4::test
