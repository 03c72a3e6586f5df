// The Tasks page over a real queue snapshot and index: the jobs with their
// levels, and abandoning one from its row.
#include "GuiTestSupport.h"

#include "app/gui/SummaryPage.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "widgets/ErrorReport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <filesystem>

namespace k4::test {
namespace {

namespace fs = std::filesystem;

// Reference colour for the Stuck row's light. Only red and green are compared, with a summed
// tolerance of 24.
const QColor Led2(0xd2, 0x38, 0x2f);

class TasksPageTest : public DashboardTest {
protected:
    // Builds one index text and writes it both as the client's queue index and as the snapshot the
    // window reads, so the two agree before any abandon. Sent has created and completed times;
    // Stuck has only a created time and so stays unfinished.
    TasksPageTest()
    {
        // Every time is an offset from one reading of now: Sent is created at now - 2 and
        // completed at now - 1, and Stuck is created at now - 1.
        const TDateTime now = platform::Now();
        const std::string index =
            R"(<?xml version="1.0" encoding="utf-8"?><K4QueueIndex>)"
            R"(<job fileId="1" reportName="Sent" practiceCode="P1" project="Audit" created=")" +
            DateTimeToStr(now - 2) + R"(" completed=")" + DateTimeToStr(now - 1) +
            R"("/><job fileId="2" reportName="Stuck" practiceCode="P1" project="Audit" friendlyFileName="Stuck.csv" )"
            R"(targetURL="https://k4.example.org" created=")" +
            DateTimeToStr(now - 1) + R"("/></K4QueueIndex>)";
        dir.Write("Windows/QTMStore/indexSnapshot.xml", index);
        dir.Write("Program Files/DuvoroDuzo/K4/Client/Queue/index.xml", index);
        // The queued file for fileId 2, named by the id in braces. A successful abandon deletes
        // it, and a failed one leaves it in place.
        dir.Write("Program Files/DuvoroDuzo/K4/Client/Queue/{2}", "sealed");
    }

    // Reads the client's index back, so a test can see what an abandon wrote into it.
    std::string IndexText() const { return ReadFile(ProgramFiles() + "/DuvoroDuzo/K4/Client/Queue/index.xml"); }
};

TEST_F(TasksPageTest, ShowsTheQueueWithItsLevels)
{
    Start();
    ShowPage("tsTasks");
    QTreeView* grid = View("tvTasks");
    EXPECT_FALSE(grid->isHeaderHidden());
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QModelIndex stuck = FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Stuck");
    ASSERT_TRUE(stuck.isValid());
    // Samples the pixel 3 below the centre of the RESULT cell, where the row's light is painted.
    const QColor led =
        PixelAt(grid, grid->visualRect(stuck.siblingAtColumn(ColumnOf(grid, "RESULT"))).center() + QPoint(0, 3));
    // Blue is ignored. For example, a pixel of (0xc8, 0x40, any) differs by 10 + 8 = 18 from the
    // reference and passes.
    EXPECT_LT(std::abs(led.red() - Led2.red()) + std::abs(led.green() - Led2.green()), 24) << led.name().toStdString();
    EXPECT_TRUE(FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Sent").isValid());

    // The Problems page lists the task above OK alone.
    std::vector<std::string> problems;
    // Column 1 of a Problems box holds the report name.
    for (const QModelIndex& row : AllRows(Main().Summary()->View(DataSetId::Tasks)))
        problems.push_back(row.siblingAtColumn(1).data().toString().toStdString());
    EXPECT_EQ(problems, std::vector<std::string>{"Stuck"});
}

TEST_F(TasksPageTest, AbandonAsksThenMarksTheJobCompletedAndTheRowShowsItAtOnce)
{
    Start();
    ShowPage("tsTasks");
    QTreeView* grid = View("tvTasks");
    // Looks the Stuck row up afresh on every call, so the cell is found again after the abandon or
    // a refresh rebuilds the rows.
    const auto cell = [grid](const char* field) {
        return FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Stuck").siblingAtColumn(ColumnOf(grid, field));
    };
    EXPECT_EQ(cell("TEXT").data().toString().left(25), "Task not started. Created");
    EXPECT_EQ(cell("COMPLETED").data().toString(), "");
    // One scripted yes, for the single confirmation the abandon asks for.
    prompt.Answers = {true};
    ClickRowButton("tsTasks", "tvTasks", "REPORTNAME", "Stuck", 1);
    ASSERT_EQ(prompt.Questions.size(), 1u);
    // The question lists the job's fields with their values aligned in a column and CRLF line
    // ends.
    EXPECT_NE(prompt.Questions[0].find("FriendlyFileName: Stuck.csv\r\nURL:              https://k4.example.org\r\n"
                                       "Practice code:    P1\r\n"),
              std::string::npos);
    // googletest builds the streamed message only on failure, which here means Informs has an
    // entry to show.
    EXPECT_TRUE(prompt.Informs.empty()) << prompt.Informs[0];
    EXPECT_FALSE(fs::exists(ProgramFiles() + "/DuvoroDuzo/K4/Client/Queue/{2}"));
    const std::string index = IndexText();
    EXPECT_NE(index.find(R"(fileId="2" reportName="Stuck")"), std::string::npos);
    // Two different positions of completed= mean two occurrences: Sent's, and the new one written
    // on Stuck.
    EXPECT_NE(index.rfind("completed="), index.find("completed=")) << "both jobs completed now";

    // The snapshot has not caught up, yet the row shows the job completed,
    // abandoned and waiting for the client, and stays the current one; the
    // notice line says what was done.
    const auto shownAbandoned = [&] {
        EXPECT_NE(cell("COMPLETED").data().toString(), "");
        const QString reason = cell("TEXT").data().toString();
        EXPECT_TRUE(reason.startsWith("Task abandoned at ") &&
                    reason.endsWith(": waiting for the K4 client to update its queue snapshot"))
            << reason.toStdString();
        EXPECT_EQ(cell("RESULT").data(Qt::AccessibleTextRole).toString(), "OK");
        EXPECT_TRUE(Main().Summary()->View(DataSetId::Tasks)->model()->rowCount() == 0) << "no longer a problem";
    };
    shownAbandoned();
    // Compares row numbers in column 0, so the check holds whichever column is current.
    EXPECT_EQ(grid->currentIndex().siblingAtColumn(0).row(), cell("REPORTNAME").siblingAtColumn(0).row());
    // The data set's cursor also stays on Stuck.
    EXPECT_EQ(Data().cdsTasks.AsString("REPORTNAME"), "Stuck");
    EXPECT_EQ(Find<QLabel>("lblNotice")->text(), "Task abandoned: Stuck.csv (P1)");

    // A refresh before the client rewrites its snapshot does not bring it back.
    ClickButton("cxButton2");
    // The same checks run again after the refresh button; the snapshot still lists Stuck without a
    // completed time.
    shownAbandoned();
}

// Double-click and Enter on a Problems row open that row on its own page.
TEST_F(TasksPageTest, AProblemsRowOpensOnItsOwnPageSelected)
{
    Start();
    QTreeView* box = Main().Summary()->View(DataSetId::Tasks);
    const QModelIndex stuck = FindRow(box, 1, "Stuck");
    ASSERT_TRUE(stuck.isValid());
    // Column 2 of the box holds the reason text.
    EXPECT_EQ(stuck.siblingAtColumn(2).data().toString().left(25), "Task not started. Created");
    const QPoint at = box->visualRect(stuck).center();
    // A single click first makes the row current, then the double click opens it.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    auto* pages = Find<QTabWidget>("pgSupport");
    EXPECT_EQ(pages->currentWidget()->objectName(), "tsTasks");
    QTreeView* grid = View("tvTasks");
    EXPECT_EQ(grid->currentIndex().siblingAtColumn(ColumnOf(grid, "REPORTNAME")).data().toString(), "Stuck");
    EXPECT_TRUE(grid->selectionModel()->isSelected(grid->currentIndex()));

    // Back to the first page, so the Return can be seen to switch pages again.
    pages->setCurrentIndex(0);
    box->setFocus();
    box->setCurrentIndex(stuck);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(pages->currentWidget()->objectName(), "tsTasks");
}

TEST_F(TasksPageTest, AbandonOfAJobMissingFromTheIndexReachesTheErrorReport)
{
    Start();
    // The index is emptied after Start, so the window still lists Stuck from the snapshot while
    // the client index no longer holds it.
    dir.Write("Program Files/DuvoroDuzo/K4/Client/Queue/index.xml",
              R"(<?xml version="1.0" encoding="utf-8"?><K4QueueIndex />)");
    prompt.Answers = {true};
    ClickRowButton("tsTasks", "tvTasks", "REPORTNAME", "Stuck", 1);
    ASSERT_EQ(prompt.Informs.size(), 1u);
    EXPECT_NE(prompt.Informs[0].find("Job not found"), std::string::npos) << prompt.Informs[0];
    // The queued file survives the failed abandon.
    EXPECT_TRUE(fs::exists(ProgramFiles() + "/DuvoroDuzo/K4/Client/Queue/{2}"));
}

} // namespace
} // namespace k4::test
