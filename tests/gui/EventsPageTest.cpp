// The Events page and the Events box of the Problems page over a real rules
// document: rows, groups, pictures, hidden columns and the row buttons.
#include "GuiTestSupport.h"

#include "RulesStore.h"
#include "ServiceProcess.h"
#include "Unprivileged.h"
#include "app/gui/SummaryPage.h"
#include "events/EventActions.h"
#include "events/gui/EventDetailsWindow.h"
#include "upload/gui/UploadProgressDialog.h"
#include "widgets/DataSetModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace k4::test {
namespace {

// A loopback port that nothing listens on: connecting to it is refused.
int ClosedPort()
{
    // Binding to port 0 makes the system pick a free loopback port. getsockname reads which one
    // was picked, and closing the socket leaves nothing listening there, so a connection attempt
    // is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // sin_port is in network byte order, so ntohs converts it back to a host number.
    return ntohs(address.sin_port);
}

// The fixture installs one public key, NDA.pub, and writes four rules. Alpha targets key GONE, for
// which no file exists, so Alpha fails its key check as well as having permission 0.
class EventsPageTest : public DashboardTest {
protected:
    EventsPageTest()
    {
        // Only this key exists, so every rule with targetKey NDA passes its key check.
        dir.Write("Program Files/DuvoroDuzo/K4/Client/Keys/NDA.pub", "key");
        const auto rule = [](const char* practice, const char* project, const std::string& report, const char* key,
                             const char* permission) {
            // The rule id is the first eight characters of the report name, for example "Long nnn"
            // for LongName.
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
        // Practice P1 holds projects Flu (Zeta, Alpha) and Audit (Mid), and P2 holds Audit
        // (LongName). Their permissions are 2, 0, 1 and 2.
        dir.Write("Windows/QTMStore/reportEvents.xml",
                  RulesXml(rule("P1", "Flu", "Zeta", "NDA", "2") + rule("P1", "Flu", "Alpha", "GONE", "0") +
                           rule("P1", "Audit", "Mid", "NDA", "1") + rule("P2", "Audit", LongName, "NDA", "2")));
    }

    // The tooltip a view shows when the pointer rests on a cell.
    static QString HintAt(QTreeView* view, const QModelIndex& index, QPoint at)
    {
        // The cell is scrolled into view first, so the point inside its visual rect lands on it.
        view->scrollTo(index);
        // A ToolTip help event carries both the viewport position and the matching global
        // position, as a real hover would.
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        // Returns whatever tooltip the view showed in response to the event.
        return QToolTip::text();
    }
    static QString HintAt(QTreeView* view, const QModelIndex& index)
    {
        // By default the pointer rests at the centre of the cell's visual rect.
        return HintAt(view, index, view->visualRect(index).center());
    }
    // Finds the row by its REPORTNAME cell and moves to the column of the named field. If no such
    // row exists the result is an invalid index.
    QModelIndex Cell(const char* reportName, const char* field)
    {
        QTreeView* view = View("tvEvents");
        return FindRow(view, ColumnOf(view, "REPORTNAME"), reportName).siblingAtColumn(ColumnOf(view, field));
    }

    // Eighty 'n's make the name too long for its column, so the cut text must show in full as a
    // hint.
    const std::string LongName = "Long " + std::string(80, 'n');
};

// Expected order: practices P1 and P2, then projects within each (Audit before Flu), then report
// names within each project (Alpha before Zeta).
TEST_F(EventsPageTest, RowsAreGroupedByPracticeThenProjectAndSortedByReportName)
{
    Start();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    std::vector<std::string> shown;
    for (const QModelIndex& row : AllRows(view)) {
        // Group rows carry GroupRowRole and their caption in their own cell. Data rows are read
        // through their REPORTNAME column.
        const QString text = row.data(gui::GroupRowRole).toBool()
                                 ? row.data().toString()
                                 : row.siblingAtColumn(ColumnOf(view, "REPORTNAME")).data().toString();
        // Only the first five characters are kept, so LongName compares as "Long ".
        shown.push_back(text.left(5).toStdString());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"P1", "Audit", "Mid", "Flu", "Alpha", "Zeta", "P2", "Audit", "Long "}));
    for (const QModelIndex& row : AllRows(view)) {
        // Every group row must start expanded.
        if (row.data(gui::GroupRowRole).toBool()) {
            EXPECT_TRUE(view->isExpanded(row)) << row.data().toString().toStdString();
        }
    }
    EXPECT_FALSE(view->header()->isHidden());
    EXPECT_TRUE(view->isSortingEnabled());
    EXPECT_EQ(view->header()->sortIndicatorSection(), ColumnOf(view, "REPORTNAME"));
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The target key and URL columns stay hidden, while the columns listed below stay shown.
    for (const char* hidden : {"TARGETKEY", "TARGETURL"}) {
        EXPECT_TRUE(view->isColumnHidden(ColumnOf(view, hidden))) << hidden;
    }
    for (const char* field :
         {"PERMISSION", "REPORTNAME", "PREPROCESSOR", "PROVIDER", "FRIENDLYFILENAME", "RESULT", "TEXT"}) {
        EXPECT_FALSE(view->isColumnHidden(ColumnOf(view, field))) << field;
    }
    // Alpha's reasons are stored one per line with "\r\n" breaks, the permission reason first and
    // the missing key after it.
    EXPECT_EQ(Data().cdsEvents.Text(DataRowOf(Cell("Alpha", "TEXT")), EventField::TEXT),
              "Event not permitted\r\nkey GONE missing\r\n");
}

TEST_F(EventsPageTest, PicturesAndCutTextsShowTheirFullTextAsHints)
{
    Start();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    // Permission 0, 1 and 2 are shown as pictures whose hints read "Never send", "Check before
    // sending" and "Always send".
    EXPECT_EQ(HintAt(view, Cell("Alpha", "PERMISSION")), "Never send");
    EXPECT_EQ(HintAt(view, Cell("Mid", "PERMISSION")), "Check before sending");
    EXPECT_EQ(HintAt(view, Cell("Zeta", "PERMISSION")), "Always send");
    // The preprocessor's stored name PreprocessorGetCSV.rePPCSV is hinted by its readable name.
    EXPECT_EQ(HintAt(view, Cell("Zeta", "PREPROCESSOR")), "CSV Exporter");
    EXPECT_EQ(HintAt(view, Cell("Zeta", "PROVIDER")), "K4");
    // The RESULT hint joins the stored reasons with "\n" and drops the trailing break.
    EXPECT_EQ(HintAt(view, Cell("Alpha", "RESULT")), "Event not permitted\nkey GONE missing"); // the reason
    EXPECT_EQ(HintAt(view, Cell("Zeta", "RESULT")), "OK");                                     // nothing to say
    const QModelIndex longName = FindRow(view, ColumnOf(view, "REPORTNAME"), QString::fromStdString(LongName));
    EXPECT_EQ(HintAt(view, longName), QString::fromStdString(LongName));
}

// The reason stands beside the light: its first line in a column, the whole
// as the hint, on the page and in the Problems page's box; a row without a
// name says so.
TEST_F(EventsPageTest, TheReasonStandsBesideTheLight)
{
    // The new rule is inserted before the last closing tag, so it lands inside the document's root
    // element.
    std::string rules = ReadFile(dir.Path() / "Windows/QTMStore/reportEvents.xml");
    // This rule has no reportName attribute, so the grid must show it as "(no name)".
    rules.insert(rules.rfind("</"), RuleXml({{"ruleId", "NONAME"},
                                             {"practiceCode", "P3"},
                                             {"project", "Flu"},
                                             {"provider", "R6"},
                                             {"permission", "0"}}));
    dir.Write("Windows/QTMStore/reportEvents.xml", rules);
    Start();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    const QModelIndex reason = Cell("Alpha", "TEXT");
    ASSERT_TRUE(reason.isValid());
    EXPECT_FALSE(view->isColumnHidden(reason.column()));
    // The reason column sits directly to the right of the RESULT column.
    EXPECT_EQ(reason.column(), Cell("Alpha", "RESULT").column() + 1);
    // The cell shows only the first line of the reason, while the hint below shows all of it.
    EXPECT_EQ(reason.data().toString(), "Event not permitted");
    EXPECT_EQ(HintAt(view, reason), "Event not permitted\nkey GONE missing");
    EXPECT_EQ(Cell("Zeta", "TEXT").data().toString(), "");
    // Drawn: the reason cell holds dark text, an OK row's is blank.
    const auto darkPixels = [view](const QModelIndex& index) {
        const QRect cell = view->visualRect(index);
        const QImage image = view->viewport()->grab(cell).toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_GT(darkPixels(reason), 20);
    EXPECT_EQ(darkPixels(Cell("Zeta", "TEXT")), 0);

    // The unnamed rule is found by its placeholder caption, and the data row behind it is checked
    // to be the P3 rule.
    const QModelIndex unnamed = FindRow(view, ColumnOf(view, "REPORTNAME"), "(no name)");
    ASSERT_TRUE(unnamed.isValid());
    EXPECT_EQ(Data().cdsEvents.Text(DataRowOf(unnamed), EventField::PRACTICECODE), "P3");

    // In the Problems page box, column 1 holds the report name and column 2 the reason's first
    // line. The full reason is read as the hint over column 3.
    QTreeView* box = Main().Summary()->View(DataSetId::Events);
    const QModelIndex boxed = FindRow(box, 1, "Alpha");
    ASSERT_TRUE(boxed.isValid());
    EXPECT_EQ(boxed.siblingAtColumn(2).data().toString(), "Event not permitted");
    EXPECT_EQ(HintAt(box, boxed.siblingAtColumn(3)), "Event not permitted\nkey GONE missing");
    EXPECT_TRUE(FindRow(box, 1, "(no name)").isValid());
}

// Three presses of Touch: a cancelled folder pick ends the action, a folder holding t.csv dates
// it, and a folder without it reports that nothing was dated. All outcomes go to the notice line.
TEST_F(EventsPageTest, TouchSaysWhatItDidInTheNoticeLine)
{
    dir.Write("Windows/QTMStore/reportEvents.xml", RulesXml(RuleXml({{"ruleId", "T"},
                                                                     {"practiceCode", "P1"},
                                                                     {"project", "Flu"},
                                                                     {"reportName", "Touchy"},
                                                                     {"provider", "R6"},
                                                                     {"fileName", "t.csv"},
                                                                     {"permission", "2"}})));
    // Write returns the full path of the written file, which the notice must name.
    const std::string output = dir.Write("out/t.csv", "data");
    Start();
    auto* notice = Find<QLabel>("lblNotice");
    EXPECT_FALSE(notice->isVisible());

    prompt.Picks = {std::nullopt}; // Cancel ends Touch: no question follows
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Touchy", EventTouchButton);
    EXPECT_TRUE(prompt.Questions.empty());

    prompt.Picks = {dir.Str() + "/out"};
    prompt.Answers = {true};
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Touchy", EventTouchButton);
    // The folder picker is expected to start in the Vellix output folder under the ProgramFiles
    // variable set by the fixture.
    EXPECT_EQ(prompt.PickStarts.back(), ProgramFiles() + "/DuvoroDuzo/Vellix/Output");
    ASSERT_TRUE(notice->isVisible());
    // rfind at position 0 tests a prefix, because the rest of the notice holds the new file date.
    EXPECT_EQ(notice->text().toStdString().rfind("Vellix output file " + output + " now dated ", 0), 0u)
        << notice->text().toStdString();

    prompt.Picks = {dir.Str()};
    prompt.Answers = {true};
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Touchy", EventTouchButton);
    // The picked folder is the test root, which holds no t.csv.
    EXPECT_EQ(notice->text().toStdString(), "Vellix output file " + dir.Str() + "/t.csv not found: nothing was dated");
    EXPECT_TRUE(prompt.Informs.empty()) << "no message box";
}

// While an upload is waited on, Escape stops it (the dialog stays until it
// has ended) and no other action of the window starts; the user learns why
// the upload did not get through.
TEST_F(EventsPageTest, EscapeStopsTheUploadAndNothingElseStartsMeanwhile)
{
    // ClientInstallation supplies the key and token that the upload needs before it tries to
    // connect.
    ClientInstallation install; // the key and the token
    // Every upload attempt to this address is refused, so the upload keeps failing until it is
    // stopped.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    const auto rule = [&](const char* id, const char* name) {
        return RuleXml({{"ruleId", id},
                        {"practiceCode", "P1"},
                        {"project", "Flu"},
                        {"reportName", name},
                        {"provider", "K4"},
                        {"targetKey", "target"},
                        {"targetURL", closed},
                        {"permission", "2"}});
    };
    dir.Write("Windows/QTMStore/reportEvents.xml", RulesXml(rule("ONE", "Sender") + rule("TWO", "Other")));
    // "K4 dashboard test file\r\n" is 24 bytes, the size the dialog is expected to report.
    dir.Write("TryMe.txt", "K4 dashboard test file\r\n");
    Start();
    // One Yes, spent on the confirmation that the first Send test asks.
    prompt.Answers = {true};
    struct Seen {
        bool dialogShown = false, shownAfterEscape = false;
        std::string attempt, cause, size;
        std::size_t questionsAfterSecondClick = 0;
    } seen;
    // The click below blocks while the upload runs, so the dialog can only be observed and driven
    // from this timer, every 50 ms.
    QTimer poll;
    poll.setInterval(50);
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = Main().findChild<gui::UploadProgressDialog*>("dlgUploadProgress");
        if (!dialog || !dialog->isVisible())
            return;
        seen.dialogShown = true;
        const auto text = [dialog](const char* name) { return dialog->findChild<QLabel*>(name)->text().toStdString(); };
        // The timer waits for the first refused attempt to appear in the cause label. After 100
        // polls, about five seconds, it acts anyway.
        if (text("lblUploadCause").find("Cannot connect") == std::string::npos && ++waited < 100)
            return; // the first failed attempt has not been seen yet
        poll.stop();
        seen.attempt = text("lblUploadAttempt");
        seen.cause = text("lblUploadCause");
        seen.size = text("lblUploadSize");
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Read straight after Escape: the dialog must still be visible while the upload winds
        // down.
        seen.shownAfterEscape = dialog->isVisible();
        // A second Send test during the upload must not start. The question count must stay at the
        // one question asked by the first click.
        ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Other", EventSendTestButton);
        seen.questionsAfterSecondClick = prompt.Questions.size();
    });
    poll.start();
    // Returns only after the upload has ended and its outcome has been reported.
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Sender", EventSendTestButton);

    EXPECT_TRUE(seen.dialogShown);
    EXPECT_TRUE(seen.shownAfterEscape);
    EXPECT_EQ(seen.cause, "Cannot connect to " + closed + ": connection refused");
    EXPECT_NE(seen.attempt.find("failed)"), std::string::npos) << seen.attempt;
    EXPECT_EQ(seen.size.rfind("24 bytes (", 0), 0u) << seen.size;
    EXPECT_EQ(seen.questionsAfterSecondClick, 1u) << "the second Send test asked nothing";
    EXPECT_EQ(prompt.Questions.size(), 1u);
    ASSERT_EQ(prompt.Informs.size(), 1u);
    // The single message opens with the cancellation and includes the last failure's cause.
    EXPECT_EQ(prompt.Informs[0].rfind("File upload cancelled after ", 0), 0u) << prompt.Informs[0];
    EXPECT_NE(prompt.Informs[0].find("\r\nLast failure:     Cannot connect to " + closed + ": connection refused"),
              std::string::npos)
        << prompt.Informs[0];
    // Nothing is left in the queue folder after the cancelled upload.
    EXPECT_TRUE(std::filesystem::is_empty(install.QueueFolder())) << "the sealed copy is gone";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EventsPageTest, EachRowButtonActsOnItsOwnRow)
{
    Start();
    ShowPage("tsEvents");
    QTreeView* view = View("tvEvents");
    const QModelIndex row = Cell("Mid", "REPORTNAME");
    // The captions are listed in the order of the row's button cells, indices 0 to 6.
    const char* captions[] = {"Edit",        "Browse", "Touch output file", "Trigger event", "Send test",
                              "Send latest", "Delete"};
    for (int button = 0; button < 7; ++button) {
        const QModelIndex cell = ButtonCell(view, row, button);
        EXPECT_EQ(HintAt(view, cell, ButtonCentre(view, cell)), captions[button]);
        // The same caption is exposed as accessible text for screen readers.
        EXPECT_EQ(cell.data(Qt::AccessibleTextRole).toString(), captions[button]); // what a screen reader says
    }

    const auto click = [&](int button) {
        const QModelIndex cell = ButtonCell(view, row, button);
        ClickCell(view, cell, ButtonCentre(view, cell));
    };
    // Browse opens the rule's targetURL through the desktop stub, which records it.
    click(EventBrowseButton);
    EXPECT_EQ(desktop.Opened, std::vector<std::string>{"https://k4.example.org"});
    // No TryMe.txt exists in this test, so Send test reports the missing dummy file instead of
    // uploading.
    click(EventSendTestButton);
    EXPECT_EQ(prompt.Informs,
              std::vector<std::string>{"Dummy file not found\r\n\r\nFilename:         " + dir.Str() + "/TryMe.txt"});
    EXPECT_FALSE(program->EventDetails().isVisible());
    // Edit shows the details window and moves the data set's current record to Mid, which AsString
    // then reads.
    click(EventEditButton);
    ASSERT_TRUE(program->EventDetails().isVisible());
    EXPECT_EQ(Data().cdsEvents.AsString("REPORTNAME"), "Mid");

    prompt.Answers = {true};
    // The delete question names the rule's friendly file name. Once answered Yes, the row leaves
    // the grid and the rule leaves the rules document.
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Zeta", EventDeleteButton);
    EXPECT_NE(prompt.Questions.back().find("FriendlyFileName: Zeta.csv"), std::string::npos);
    EXPECT_FALSE(Cell("Zeta", "REPORTNAME").isValid());
    EXPECT_TRUE(Cell("Alpha", "REPORTNAME").isValid());
    EXPECT_EQ(ReadFile(dir.Path() / "Windows/QTMStore/reportEvents.xml").find("Zeta"), std::string::npos);
    // The single message is the dummy-file one from Send test above.
    EXPECT_EQ(prompt.Informs.size(), 1u); // no error report
}

// Reading the rules needs no change to the store: a user who may not write
// its lock sees every rule, the page says it is read-only and why, and Delete
// is not offered.
TEST_F(EventsPageTest, AStoreTheUserMayNotWriteShowsTheRulesReadOnly)
{
    const std::filesystem::path store = dir.Path() / "Windows/QTMStore";
    const std::string document = ReadFile(store / "reportEvents.xml");
    // From here the test runs as a user without extra rights over the test folder.
    Unprivileged user({dir.Path()});
    // With read and execute only, the store can be listed and read, but its lock file cannot be
    // created.
    std::filesystem::permissions(store, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Start();
    ShowPage("tsEvents");
    auto* mark = Find<QLabel>("lblEventsReadOnly");
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    // The read-only mark names the reason, which includes the lock file that could not be written.
    const QString prefix = "Read-only: you may read the report event rules but not change them. Cannot write file \"";
    EXPECT_TRUE(mark->text().startsWith(prefix)) << mark->text().toStdString();
    EXPECT_TRUE(mark->text().contains("reportEvents.lck")) << mark->text().toStdString();
    ASSERT_TRUE(Cell("Zeta", "REPORTNAME").isValid());
    EXPECT_TRUE(Cell("Alpha", "REPORTNAME").isValid());

    QTreeView* view = View("tvEvents");
    const QModelIndex cell = ButtonCell(view, Cell("Zeta", "REPORTNAME"), EventDeleteButton);
    // The Delete button's hint states why Delete is not offered.
    EXPECT_TRUE(HintAt(view, cell, ButtonCentre(view, cell)).startsWith("Delete: read-only. Cannot write file"));
    prompt.Answers = {true};
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Zeta", EventDeleteButton);
    // The Delete key on the grid must not ask either.
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_TRUE(prompt.Questions.empty());
    EXPECT_TRUE(Cell("Zeta", "REPORTNAME").isValid());
    // The rules document must be byte for byte unchanged.
    EXPECT_EQ(ReadFile(store / "reportEvents.xml"), document);

    // Given the right to write, a refresh takes the mark away and offers Delete again.
    std::filesystem::permissions(store, std::filesystem::perms::owner_all);
    ClickButton("cxButton2");
    EXPECT_FALSE(mark->isVisible());
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Zeta", EventDeleteButton);
    // The Yes queued earlier is spent on this question, so exactly one question has been asked.
    EXPECT_EQ(prompt.Questions.size(), 1u);
    EXPECT_FALSE(Cell("Zeta", "REPORTNAME").isValid());
}

TEST_F(EventsPageTest, SendTestUploadsTryMeThroughARealService)
{
    ClientInstallation install; // the client folder with its key and token
    // The service runs as a separate process on the installation's store, keys and token, and its
    // Url becomes the rule's target.
    ServiceProcess service(install.ServiceStore(), install.ServiceKeys(), install.TokenFile());
    dir.Write("Windows/QTMStore/reportEvents.xml", RulesXml(RuleXml({{"ruleId", "SEND"},
                                                                     {"practiceCode", "P1"},
                                                                     {"project", "Flu"},
                                                                     {"reportName", "Sender"},
                                                                     {"provider", "K4"},
                                                                     {"targetKey", "target"},
                                                                     {"targetURL", service.Url()},
                                                                     {"permission", "2"}})));
    dir.Write("TryMe.txt", "K4 dashboard test file\r\n");
    Start();
    prompt.Answers = {true};
    ClickRowButton("tsEvents", "tvEvents", "REPORTNAME", "Sender", EventSendTestButton);

    ASSERT_EQ(prompt.Informs.size(), 1u);
    EXPECT_EQ(prompt.Informs[0].rfind("File upload completed", 0), 0u) << prompt.Informs[0];
    // The service must have stored the file under practice P1 with the same content.
    EXPECT_EQ(ReadFile(install.Received("P1", "TryMe.txt")), "K4 dashboard test file\r\n");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Alpha (permission 0, missing key) and Mid (permission 1) are the non-OK rules, so only they
// reach the Events box. Zeta and the long rule are OK and stay out.
TEST_F(EventsPageTest, TheEventsBoxListsTheRulesAboveOkAndTheKeysShowOnTheConfigurationPage)
{
    Start();
    QTreeView* summary = Main().Summary()->View(DataSetId::Events);
    std::vector<std::string> listed;
    for (const QModelIndex& row : AllRows(summary))
        listed.push_back(row.siblingAtColumn(1).data().toString().toStdString());
    // Sorted, because the box orders rows by severity and not by name.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "Mid"}));

    ShowPage("tsConfiguration");
    QTreeView* checks = View("tvHealthCheckStandard");
    // The configuration page lists each target key as its file name, so NDA becomes NDA.pub.
    EXPECT_TRUE(FindRow(checks, ColumnOf(checks, "TestName"), "NDA.pub").isValid());
    const QModelIndex gone = FindRow(checks, ColumnOf(checks, "TestName"), "GONE.pub");
    // GONE.pub has no file, so its check reads "Missing".
    ASSERT_TRUE(gone.isValid());
    EXPECT_EQ(gone.siblingAtColumn(ColumnOf(checks, "TestResultText")).data().toString(), "Missing");
    // What to do about it stands beside it; a passed check needs nothing.
    EXPECT_EQ(gone.siblingAtColumn(ColumnOf(checks, "Resolution")).data().toString(),
              "Install key using repository installer");
    EXPECT_EQ(FindRow(checks, ColumnOf(checks, "TestName"), "NDA.pub")
                  .siblingAtColumn(ColumnOf(checks, "Resolution"))
                  .data()
                  .toString(),
              "");
}

} // namespace
} // namespace k4::test
