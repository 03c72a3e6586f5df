// Every action ends in a notice the user sees and a screen reader hears: what
// it did, when, and the buttons that follow from it; the dashboard's log
// keeps it. Actions leave the grids' rows where the user put them.
#include "GuiTestSupport.h"

#include "RulesStore.h"
#include "events/EventActions.h"
#include "platform/Exceptions.h"
#include "widgets/ButtonColumnDelegate.h"
#include "widgets/GridView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <memory>

namespace k4::test {
namespace {

// The accessible names announced while it lives, per object name.
class AnnouncedNames {
public:
    // Clears the shared record and then installs Record as the global accessibility update
    // handler; the destructor removes it. Copying is deleted, so only one instance removes the
    // handler.
    AnnouncedNames()
    {
        seen().clear();
        QAccessible::installUpdateHandler(&Record);
    }
    ~AnnouncedNames() { QAccessible::installUpdateHandler(nullptr); }
    AnnouncedNames(const AnnouncedNames&) = delete;
    AnnouncedNames& operator=(const AnnouncedNames&) = delete;
    // Record is a static callback with no object, so it writes into this function-local list.
    static std::vector<std::pair<QString, QString>>& seen()
    {
        static std::vector<std::pair<QString, QString>> names;
        return names;
    }

private:
    static void Record(QAccessibleEvent* event)
    {
        // Only NameChanged events with an object are kept, as the object's objectName paired with
        // its accessible name.
        if (event->type() == QAccessible::NameChanged && event->object())
            seen().emplace_back(event->object()->objectName(), event->accessibleInterface()->text(QAccessible::Name));
    }
};

// An opener that cannot be started at all.
class MissingOpener : public platform::IDesktop {
public:
    // Installs itself as the desktop for its lifetime; every Open throws EInOutError.
    MissingOpener() { platform::SetDesktop(this); }
    ~MissingOpener() override { platform::SetDesktop(nullptr); }
    MissingOpener(const MissingOpener&) = delete;
    MissingOpener& operator=(const MissingOpener&) = delete;
    void Open(std::string_view target) override
    {
        throw EInOutError("Cannot open \"" + std::string(target) + "\": no opener installed");
    }
};

class ActionNoticeTest : public DashboardTest {
protected:
    QLabel* Notice() const { return Find<QLabel>("lblNotice"); }
    std::string NoticeText() const { return Notice()->text().toStdString(); }
    // The folder where actions in these tests write their files.
    std::string Folder() const { return dir.Str() + "/Temp/K4"; }
    void Press(const char* button) const
    {
        auto* pushButton = Find<QPushButton>(button);
        // A failed ASSERT returns only from Press; the calling test goes on and fails on its later
        // checks.
        ASSERT_NE(pushButton, nullptr);
        QTest::mouseClick(pushButton, Qt::LeftButton);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the last notice's buttons go
    }
};

TEST_F(ActionNoticeTest, ReportNamesTheFileItWroteAndIsHeardAndLogged)
{
    events = {{"P1", "Flu", "Alpha", 2}, {"P1", "Flu", "Beta", 1}, {"P1", "Flu", "Gamma", 0}};
    Start({EventsStep(events)});
    AnnouncedNames announced;
    ShowPage("tsEvents");
    QTreeView* grid = View("tvEvents");
    const QModelIndex beta = FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Beta");
    grid->setCurrentIndex(beta);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier); // an earlier notice, which the next replaces

    // Switched on before the click so the notice's name change reaches the handler, and switched
    // off at the end.
    QAccessible::setActive(true);
    ClickButton("cxButton1");
    const std::string html = Folder() + "/report.html";
    // The notice names the HTML file's full path and mentions the XML file written beside it.
    EXPECT_EQ(NoticeText(), "Report written: " + html + " (report.xml beside it)");
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(Find<QLabel>("lblNoticeTime")->text()).hasMatch())
        << Find<QLabel>("lblNoticeTime")->text().toStdString();
    // The label's accessible name follows its text, so a screen reader hears what is shown.
    EXPECT_EQ(Notice()->accessibleName(), Notice()->text());
    if (QAccessible::isActive()) { // the offscreen platform does not always keep it on
        ASSERT_FALSE(announced.seen().empty());
        EXPECT_EQ(announced.seen().back(), std::make_pair(QString("lblNotice"), Notice()->text()));
    }
    // Each notice is also appended to K4Support.log with the prefix "Notice: ".
    EXPECT_NE(ReadFile(dir.Path() / "K4Support.log").find("Notice: Report written: " + html), std::string::npos);
    // the row the user chose stays current
    EXPECT_EQ(grid->currentIndex().siblingAtColumn(ColumnOf(grid, "REPORTNAME")).data().toString(), "Beta");
    // The data set's current record follows the grid's current row.
    EXPECT_EQ(Data().cdsEvents.AsString("REPORTNAME"), "Beta");

    // Copy path puts the path on the clipboard and replaces the notice with one saying so.
    Press("btnNoticeCopypath");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), html);
    EXPECT_EQ(NoticeText(), "Copied to the clipboard: " + html);
    Press("btnNoticeOpenfolder");
    // The report opened after it was written, then the folder button opened its folder.
    EXPECT_EQ(desktop.Opened, (std::vector<std::string>{html, Folder()}));
    // No message box was raised at any point.
    EXPECT_TRUE(prompt.Informs.empty());
    QAccessible::setActive(false);
}

// No program to open the report: it was still written, and the notice says
// both, instead of an error report.
TEST_F(ActionNoticeTest, AReportNoProgramCanOpenIsStillNamed)
{
    Start();
    // Installed after Start and kept to the end of the test, so the report's open attempt throws.
    const MissingOpener missing;
    ClickButton("cxButton1");
    EXPECT_TRUE(prompt.Informs.empty());
    const std::string html = Folder() + "/report.html";
    // The EInOutError text follows the note that the report was written.
    EXPECT_EQ(NoticeText(), "Report written: " + html +
                                " (report.xml beside it). It could not be opened: Cannot open \"" + html +
                                "\": no opener installed");
    EXPECT_TRUE(std::filesystem::exists(html));
}

// The notice line keeps one height, empty, plain or with buttons, so that
// nothing on the page moves when a notice comes.
TEST_F(ActionNoticeTest, ANoticeWithOrWithoutButtonsNeverShiftsThePage)
{
    events = {{"P1", "Flu", "Alpha", 2}};
    Start({EventsStep(events)});
    ShowPage("tsEvents");
    auto* pages = Find<QWidget>("pgSupport");
    // Delivers pending layout requests and other events so the page height reflects the current
    // notice.
    const auto settle = [] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    };
    settle();
    // The height with no notice is the baseline for both checks below.
    const int empty = pages->height();
    QTreeView* grid = View("tvEvents");
    grid->setCurrentIndex(FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Alpha"));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    settle();
    ASSERT_EQ(NoticeText(), "Copied 1 row to the clipboard");
    EXPECT_EQ(pages->height(), empty) << "a plain notice";
    ClickButton("cxButton1");
    settle();
    // The button's presence proves that the notice with buttons is the one showing.
    ASSERT_NE(Find<QPushButton>("btnNoticeCopypath"), nullptr);
    EXPECT_EQ(pages->height(), empty) << "a notice with buttons";
}

TEST_F(ActionNoticeTest, SaveFilesNamesTheBundleAndItsFolder)
{
    Start();
    ClickButton("btnRefresh");
    // Captures the bundle's file name, which holds no spaces, and its folder.
    const QRegularExpression said("^Support bundle saved: (K4Support-[^ ]+\\.zip) in (.+)$");
    const QRegularExpressionMatch match = said.match(Notice()->text());
    ASSERT_TRUE(match.hasMatch()) << NoticeText();
    EXPECT_EQ(match.captured(2).toStdString(), Folder());
    const std::string bundle = Folder() + "/" + match.captured(1).toStdString();
    EXPECT_TRUE(std::filesystem::exists(bundle));
    Press("btnNoticeCopypath");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), bundle);
}

TEST_F(ActionNoticeTest, DeletingARuleSaysSoInPlaceOfTheLastNotice)
{
    // A rule with report name Zeta is in the store before Start, so the grid lists it.
    dir.Write("Windows/QTMStore/reportEvents.xml", RulesXml(RuleXml({{"ruleId", "Z1"},
                                                                     {"practiceCode", "P1"},
                                                                     {"project", "Flu"},
                                                                     {"reportName", "Zeta"},
                                                                     {"provider", "R6"},
                                                                     {"permission", "2"}})));
    Start();
    ShowPage("tsEvents");
    QTreeView* grid = View("tvEvents");
    grid->setCurrentIndex(FindRow(grid, ColumnOf(grid, "REPORTNAME"), "Zeta"));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(NoticeText(), "Copied 1 row to the clipboard");
    // Queues a yes for the confirmation question that the delete button asks.
    prompt.Answers = {true};
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Zeta", EventDeleteButton);
    // The deletion notice replaces the copy notice and names the report and its practice code.
    EXPECT_EQ(NoticeText(), "Rule deleted: Zeta (P1)");
}

// The row that says the rules cannot be read is no rule: no button is drawn
// or listed on it, and a key that would press one says why instead.
TEST_F(ActionNoticeTest, ARowThatIsNoRuleOffersNoRuleActions)
{
    // The closing tag does not match, so the rules file does not parse.
    dir.Write("Windows/QTMStore/reportEvents.xml", "<ReportEvents><rule permission=\"2\"/></Report>");
    Start();
    ShowPage("tsEvents");
    auto* grid = qobject_cast<gui::GridView*>(View("tvEvents"));
    QModelIndex row;
    for (const QModelIndex& index : AllRows(grid))
        if (DataRowOf(index) >= 0)
            row = index;
    ASSERT_TRUE(row.isValid());
    EXPECT_FALSE(grid->RowButtons()->Offered(row));
    grid->setCurrentIndex(row);
    std::unique_ptr<QMenu> menu(grid->NewRowMenu());
    QStringList listed;
    for (const QAction* action : menu->actions())
        listed << action->text();
    EXPECT_FALSE(listed.contains("Delete")) << listed.join(",").toStdString();
    // The background is sampled one pixel in from the top-left of the cell in button column 0; the
    // delete button's centre must show the same colour.
    const QColor background = PixelAt(grid, grid->visualRect(ButtonCell(grid, row, 0)).topLeft() + QPoint(1, 1));
    EXPECT_EQ(PixelAt(grid, ButtonCentre(grid, ButtonCell(grid, row, EventDeleteButton))), background)
        << "no button drawn";
    // Delete, which would otherwise ask before deleting, asks nothing and explains instead.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_TRUE(prompt.Questions.empty());
    EXPECT_EQ(NoticeText(), "This row is not a report event rule: there is nothing to act on");
}

// Sending to a target whose key is missing cannot work: the user learns why
// before any question.
TEST_F(ActionNoticeTest, SendingToATargetWithoutItsKeySaysWhyBeforeAsking)
{
    dir.Write("Windows/QTMStore/reportEvents.xml", RulesXml(RuleXml({{"ruleId", "G1"},
                                                                     {"practiceCode", "P1"},
                                                                     {"project", "Flu"},
                                                                     {"reportName", "Gone"},
                                                                     {"provider", "K4"},
                                                                     {"targetKey", "OLD-TARGET"},
                                                                     {"targetURL", "https://k4.example.org"},
                                                                     {"permission", "2"}})));
    dir.Write("TryMe.txt", "test");
    Start();
    // Both send buttons are tried, and Informs is cleared each pass so the count belongs to that
    // button alone.
    for (const int button : {EventSendTestButton, EventSendLatestButton}) {
        prompt.Informs.clear();
        ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Gone", button);
        EXPECT_TRUE(prompt.Questions.empty());
        EXPECT_TRUE(prompt.PickTitles.empty());
        ASSERT_EQ(prompt.Informs.size(), 1u);
        // rfind at position 0 checks that the message starts with the reason line ending in CRLF.
        EXPECT_EQ(prompt.Informs[0].rfind("Cannot send to this rule's target: key OLD-TARGET missing\r\n", 0), 0u)
            << prompt.Informs[0];
    }
}

} // namespace
} // namespace k4::test
