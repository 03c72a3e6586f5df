// What a screen reader hears: names a person understands, object names kept
// for scripts; nothing of a page that is not shown.
#include "GuiTestSupport.h"

#include "app/gui/SummaryPage.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTreeView>

#include <algorithm>

namespace k4::test {
namespace {

QString AccessibleName(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// The selection events raised while it lives, by the grid they came from.
class SelectionEvents {
public:
    SelectionEvents()
    {
        grids().clear();
        QAccessible::installUpdateHandler(&Record);
    }
    ~SelectionEvents() { QAccessible::installUpdateHandler(nullptr); }
    SelectionEvents(const SelectionEvents&) = delete;
    SelectionEvents& operator=(const SelectionEvents&) = delete;
    static QStringList& grids()
    {
        static QStringList names;
        return names;
    }

private:
    static void Record(QAccessibleEvent* event)
    {
        if ((event->type() == QAccessible::SelectionAdd || event->type() == QAccessible::Focus) && event->object())
            grids() << event->object()->objectName();
    }
};

class PeopleNamesTest : public DashboardTest {};

TEST_F(PeopleNamesTest, TheWindowPagesGridsAndBoxesReadAsWords)
{
    dir.Write("K4Support.INI", "[Application]\r\nCaption=K4 Support\r\n");
    events = {{"P1", "Flu", "Alpha", 2}};
    Start({EventsStep(events)});
    EXPECT_EQ(AccessibleName(&Main()), "K4 Support");
    EXPECT_EQ(AccessibleName(Find<QWidget>("tsEvents")), "Events");
    EXPECT_EQ(AccessibleName(View("tvEvents")), "Events");
    EXPECT_EQ(AccessibleName(Main().Summary()->View(DataSetId::Tasks)), "Task problems");
    // on Linux a drop-down's name is its value; its label reaches a screen reader as the label relation
    const auto labels =
        QAccessible::queryAccessibleInterface(Find<QComboBox>("cmbLoggingLevel"))->relations(QAccessible::Label);
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const auto& label) { return label.first->text(QAccessible::Name) == "Logging level"; }));
    EXPECT_NE(AccessibleName(Find<QWidget>("grdEvents")), "grdEvents"); // a frame, not a control

    // a data row's indentation cell reads as the row's name; its buttons are buttons
    ShowPage("tsEvents");
    QTreeView* grid = View("tvEvents");
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(grid)->tableInterface();
    ASSERT_NE(table, nullptr);
    const int report = ColumnOf(grid, "REPORTNAME");
    int alpha = -1;
    for (int row = 0; row < table->rowCount(); ++row)
        if (QAccessibleInterface* cell = table->cellAt(row, report); cell && cell->text(QAccessible::Name) == "Alpha")
            alpha = row;
    ASSERT_GE(alpha, 0);
    EXPECT_EQ(table->cellAt(alpha, 0)->text(QAccessible::Name), "Alpha");
    QAccessibleInterface* edit = table->cellAt(alpha, ButtonCell(grid, FindRow(grid, report, "Alpha"), 0).column());
    EXPECT_EQ(edit->role(), QAccessible::Button);
    ASSERT_NE(edit->actionInterface(), nullptr);
    EXPECT_EQ(edit->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
}

// Rows chosen on a page that is not shown (a Problems row opening, a refresh)
// raise no event: a screen reader would read rows of another page.
TEST_F(PeopleNamesTest, GridsOnHiddenPagesRaiseNoSelectionEvents)
{
    events = {{"P1", "Flu", "Alpha", 2}, {"P1", "Flu", "Beta", 1}};
    Start({EventsStep(events)});
    const SelectionEvents raised;
    QAccessible::setActive(true);
    if (!QAccessible::isActive())
        GTEST_SKIP() << "the offscreen platform did not keep accessibility on";
    ShowPage("tsEvents"); // shown, a selection is announced
    QTreeView* shown = View("tvEvents");
    shown->selectionModel()->select(FindRow(shown, ColumnOf(shown, "REPORTNAME"), "Alpha"),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(SelectionEvents::grids().contains("tvEvents"));
    SelectionEvents::grids().clear();
    ShowPage("tsTasks");
    QTreeView* grid = View("tvEvents");
    grid->selectionModel()->select(FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Beta"),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_FALSE(SelectionEvents::grids().contains("tvEvents")) << SelectionEvents::grids().join(",").toStdString();
    QAccessible::setActive(false);
}

} // namespace
} // namespace k4::test
