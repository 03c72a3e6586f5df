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
    // Whether the light of a row is red.
    static bool RedLight(QTreeView* view, const QModelIndex& row)
    {
        const QRect cell = view->visualRect(row.siblingAtColumn(ColumnOf(view, "RESULT")));
        const QColor colour = PixelAt(view, cell.center() + QPoint(0, 3)); // below the lamp's highlight
        return colour.red() > colour.green() + 80 && colour.red() > colour.blue() + 80;
    }
    // The report names a box of the Problems page lists.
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
    const QString rules = "The report event rules cannot be read: Start-end tags mismatch at 38";
    const QString snapshot =
        "The upload queue snapshot indexSnapshot.xml cannot be read: Start-end tags mismatch at 29";

    struct Shown {
        const char* Page;
        const char* View;
        DataSetId Box;
        QString Text;
    };
    for (const Shown& shown : {Shown{"tsEvents", "tvEvents", DataSetId::Events, rules},
                               Shown{"tsTasks", "tvTasks", DataSetId::Tasks, snapshot}}) {
        ShowPage(shown.Page);
        QTreeView* view = View(shown.View);
        const QModelIndex row = FindRow(view, ColumnOf(view, "REPORTNAME"), shown.Text);
        ASSERT_TRUE(row.isValid()) << shown.View;
        EXPECT_TRUE(RedLight(view, row)) << shown.View;
        EXPECT_EQ(SummaryTexts(Main().Summary()->View(shown.Box)), std::vector<QString>{shown.Text});
    }
}

} // namespace
} // namespace k4::test
