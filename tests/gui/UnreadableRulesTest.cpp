// A rules document or a queue snapshot that does not parse, as the window
// shows it: a red row on its page and in the Problems page's box, never an
// empty page and "No problems found".
#include "GuiTestSupport.h"

#include "app/gui/SummaryPage.h"

#include <QTreeView>

namespace k4::test {
namespace {

class UnreadableRulesTest : public DashboardTest {
protected:
    // The text a row shows in a field, and whether its light is red.
    static bool RedLight(QTreeView* view, const QModelIndex& row)
    {
        const QRect cell = view->visualRect(row.siblingAtColumn(ColumnOf(view, "RESULT")));
        const QColor colour = PixelAt(view, cell.center() + QPoint(0, 3)); // below the lamp's highlight
        return colour.red() > colour.green() + 80 && colour.red() > colour.blue() + 80;
    }
    static std::vector<QString> SummaryTexts(QTreeView* summary)
    {
        std::vector<QString> texts;
        for (const QModelIndex& row : AllRows(summary))
            texts.push_back(row.siblingAtColumn(1).data().toString());
        return texts;
    }
};

TEST_F(UnreadableRulesTest, TheEventsAndTasksPagesAndTheProblemsPageSayWhatCannotBeRead)
{
    dir.Write("Windows/QTMStore/reportEvents.xml", "<ReportEvents><rule permission=\"2\"/></Report>");
    dir.Write("Windows/QTMStore/indexSnapshot.xml", "<K4QueueIndex><job fileId=\"1\">");
    Start();
    const QString rules = "The report event rules cannot be read: Start-end tags mismatch at 37";
    const QString snapshot = "The upload queue snapshot indexSnapshot.xml cannot be read: No closing tag found at 31";

    ShowPage("tsEvents");
    QTreeView* events = View("tvEvents");
    const QModelIndex rulesRow = FindRow(events, ColumnOf(events, "REPORTNAME"), rules);
    ASSERT_TRUE(rulesRow.isValid());
    EXPECT_TRUE(RedLight(events, rulesRow));
    EXPECT_EQ(SummaryTexts(Main().Summary()->View(SummaryId::Events)), std::vector<QString>{rules});

    ShowPage("tsTasks");
    QTreeView* tasks = View("tvTasks");
    const QModelIndex snapshotRow = FindRow(tasks, ColumnOf(tasks, "REPORTNAME"), snapshot);
    ASSERT_TRUE(snapshotRow.isValid());
    EXPECT_TRUE(RedLight(tasks, snapshotRow));
    EXPECT_EQ(SummaryTexts(Main().Summary()->View(SummaryId::Tasks)), std::vector<QString>{snapshot});
}

} // namespace
} // namespace k4::test
