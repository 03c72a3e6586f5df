// The Logging page: settings written on the user's change only, component
// levels, and the log file buttons.
#include "GuiTestSupport.h"
#include "ImmutableFolder.h"

#include "app/gui/SummaryPage.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include <filesystem>

namespace k4::test {
namespace {

class LoggingPageTest : public DashboardTest {
protected:
    std::string SettingsFile() const { return WinDir() + "/OrvaneLogging.INI"; }
    std::string Settings() const { return ReadFile(SettingsFile()); }
    std::string ClientFolder() const { return ProgramFiles() + "/DuvoroDuzo/K4/Client"; }

    // Opens the level editor of a component's row and chooses a level in it.
    void ChooseComponentLevel(const QString& component, const QString& level)
    {
        ShowPage("tsLogging");
        QTreeView* grid = View("tvAppSpecificLogging");
        const QModelIndex name = FindRow(grid, ColumnOf(grid, "TestName"), component);
        ASSERT_TRUE(name.isValid()) << component.toStdString();
        const QModelIndex cell = name.siblingAtColumn(ColumnOf(grid, "LoggingLevel"));
        ClickCell(grid, cell);
        auto* box = grid->findChild<QComboBox*>("cmbComponentLevel");
        ASSERT_NE(box, nullptr);
        const int item = box->findText(level);
        ASSERT_GE(item, 0);
        box->setCurrentIndex(item);
        emit box->activated(item);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor goes
    }
    // Chooses a level in the machine-wide box as a mouse does: in its open list.
    static void ChooseLevel(QComboBox* box, const QString& level)
    {
        const int item = box->findText(level);
        ASSERT_GE(item, 0);
        box->setCurrentIndex(item);
        emit box->activated(item);
    }
    std::vector<std::string> Names(QTreeView* grid, const char* field)
    {
        std::vector<std::string> names;
        for (const QModelIndex& row : AllRows(grid))
            if (DataRowOf(row) >= 0)
                names.push_back(row.siblingAtColumn(ColumnOf(grid, field)).data().toString().toStdString());
        return names;
    }
};

// The grid shows the file's name; its hint says which folder it lies in.
TEST_F(LoggingPageTest, ALogFileRowsHintShowsItsFolder)
{
    const std::string log = dir.Write("Program Files/DuvoroDuzo/Vellix/trace.log", "x");
    Start();
    ShowPage("tsLogging");
    QTreeView* grid = View("tvLogFiles");
    const QModelIndex name = FindRow(grid, ColumnOf(grid, "Name"), "trace.log");
    ASSERT_TRUE(name.isValid());
    const QPoint at = grid->visualRect(name).center();
    QHelpEvent hint(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &hint);
    EXPECT_EQ(QToolTip::text().toStdString(), log);
    QToolTip::hideText();
}

TEST_F(LoggingPageTest, UserChangesAreWrittenAtOnceButTheCheckRunWritesNothing)
{
    Start();
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    ClickButton("cxButton2");
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));

    auto* level = Find<QComboBox>("cmbLoggingLevel");
    ASSERT_EQ(level->count(), 4);
    ChooseLevel(level, "Warning");
    EXPECT_NE(Settings().find("Level=2"), std::string::npos) << Settings();
    Find<QCheckBox>("chkAppSpecificLogging")->click();
    EXPECT_NE(Settings().find("AppSpecificLogging=1"), std::string::npos) << Settings();

    const std::string written = Settings();
    ClickButton("cxButton2");
    ClickButton("cxButton2");
    EXPECT_EQ(Settings(), written);
    EXPECT_EQ(level->currentText(), "Warning");
    EXPECT_TRUE(Find<QCheckBox>("chkAppSpecificLogging")->isChecked());

    Find<QCheckBox>("chkAppSpecificLogging")->click();
    EXPECT_NE(Settings().find("AppSpecificLogging=0"), std::string::npos) << Settings();
}

// Browsing the levels with the arrow keys writes nothing; Enter, or leaving
// the box, writes the level shown, once, and says so.
TEST_F(LoggingPageTest, TheLevelBoxWritesOnlyWhatTheUserCommits)
{
    Start();
    ShowPage("tsLogging");
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    auto* level = Find<QComboBox>("cmbLoggingLevel");
    level->setFocus();
    QTest::keyClick(level, Qt::Key_Down);
    QTest::keyClick(level, Qt::Key_Down);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    const QString shown = level->currentText();
    QTest::keyClick(level, Qt::Key_Return);
    const std::string written = Settings();
    EXPECT_NE(written.find("Level=" + std::to_string(4 - level->currentData().toInt())), std::string::npos) << written;
    EXPECT_EQ(Find<QLabel>("lblNotice")->text(), "Logging level set to " + shown);
    QTest::keyClick(level, Qt::Key_Return); // nothing new to write
    QTest::keyClick(level, Qt::Key_Up);
    EXPECT_EQ(Settings(), written);
    Find<QCheckBox>("chkAppSpecificLogging")->setFocus(); // leaving commits
    QApplication::processEvents();
    EXPECT_NE(Settings(), written);
    EXPECT_EQ(Find<QLabel>("lblNotice")->text(), "Logging level set to " + level->currentText());
}

// A component's level is reached from the keyboard: Right opens its editor,
// the arrows browse, Enter writes once; the editor names its component
// (the description: on Linux a drop-down's name is its value).
TEST_F(LoggingPageTest, AComponentsLevelIsChangedFromTheKeyboard)
{
    dir.Write("K4Support.INI", "[1]\r\nName=Vellix\r\nType=1\r\nGroup=Components\r\nPath=%s\\Vellix.exe\r\n");
    Start();
    ShowPage("tsLogging");
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QTreeView* grid = View("tvAppSpecificLogging");
    grid->setFocus();
    grid->setCurrentIndex(FindRow(grid, ColumnOf(grid, "TestName"), "Vellix"));
    QTest::keyClick(grid, Qt::Key_Right);
    auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "cmbComponentLevel");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description), "Logging level of Vellix");
    QTest::keyClick(box, Qt::Key_Up); // from <unspecified>, the last
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
    const QString chosen = box->currentText();
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_NE(Settings().find("[Vellix]\r\nLevel="), std::string::npos) << Settings();
    EXPECT_EQ(Find<QLabel>("lblNotice")->text(), "Logging level of Vellix set to " + chosen);
    EXPECT_TRUE(prompt.Informs.empty());
}

TEST_F(LoggingPageTest, RefusedSettingsWriteReachesTheErrorReport)
{
    // A folder where the settings file should be: it reads as defaults and
    // cannot be replaced.
    std::filesystem::create_directories(SettingsFile());
    Start();
    auto* level = Find<QComboBox>("cmbLoggingLevel");
    auto* appSpecific = Find<QCheckBox>("chkAppSpecificLogging");
    ASSERT_EQ(level->currentText(), "Information"); // the default
    ChooseLevel(level, "Debug");
    ASSERT_EQ(prompt.Informs.size(), 1u);
    EXPECT_EQ(prompt.Informs[0], "Unable to write to " + SettingsFile() +
                                     "\r\n\r\nA settings file could not be written. Check that you may write to "
                                     "its folder.\r\n\r\nDetails: EIniFileException");
    EXPECT_EQ(level->currentText(), "Information"); // what the file holds, not what was refused
    appSpecific->click();
    EXPECT_EQ(prompt.Informs.size(), 2u);
    EXPECT_FALSE(appSpecific->isChecked());
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFile()));
    ClickButton("cxButton2"); // the window goes on working
    EXPECT_EQ(prompt.Informs.size(), 2u);
}

TEST_F(LoggingPageTest, ARefusedComponentLevelShowsTheLevelOnFile)
{
    dir.Write("K4Support.INI", "[1]\r\nName=K4Client\r\nType=1\r\nGroup=Components\r\nPath=%s\\K4Client.exe\r\n");
    dir.Write("Windows/OrvaneLogging.INI", "[K4Client]\r\nLevel=2\r\n");
    Start();
    // A folder in which nobody, root included, can replace a file.
    bool immutable = false;
    {
        const ImmutableFolder hold(WinDir());
        immutable = hold.Held();
        if (immutable)
            ChooseComponentLevel("K4Client", "Debug");
    }
    if (!immutable)
        GTEST_SKIP() << "no immutable flag on this file system";
    ASSERT_EQ(prompt.Informs.size(), 1u);
    QTreeView* grid = View("tvAppSpecificLogging");
    const QModelIndex row = FindRow(grid, ColumnOf(grid, "TestName"), "K4Client");
    EXPECT_EQ(row.siblingAtColumn(ColumnOf(grid, "LoggingLevel")).data(Qt::EditRole), QVariant(2));
}

TEST_F(LoggingPageTest, ComponentLevelsListOnlyComponentsAndUnspecifiedErasesTheSection)
{
    dir.Write("K4Support.INI", "[1]\r\nName=K4Client\r\nType=1\r\nGroup=Components\r\nPath=%s\\K4Client.exe\r\n"
                               "[2]\r\nName=Helper\r\nType=1\r\nPath=%s\\Helper.exe\r\n"
                               "[3]\r\nName=Vellix\r\nType=1\r\nGroup=Components\r\nPath=%s\\Vellix.exe\r\n");
    dir.Write("Windows/OrvaneLogging.INI", "[K4Client]\r\nLevel=4\r\n[Other]\r\nLevel=1\r\n");
    Start();
    QTreeView* grid = View("tvAppSpecificLogging");
    EXPECT_EQ(Names(grid, "TestName"), (std::vector<std::string>{"K4Client", "Vellix"})); // not "Component"

    ChooseComponentLevel("Vellix", "Debug");
    EXPECT_NE(Settings().find("[Vellix]\r\nLevel=4"), std::string::npos) << Settings();
    ChooseComponentLevel("K4Client", "<unspecified>");
    EXPECT_EQ(Settings().find("[K4Client]"), std::string::npos) << Settings();
    EXPECT_NE(Settings().find("[Other]"), std::string::npos);
    const QModelIndex k4client = FindRow(grid, ColumnOf(grid, "TestName"), "K4Client");
    EXPECT_EQ(k4client.siblingAtColumn(ColumnOf(grid, "LoggingLevel")).data(Qt::EditRole), QVariant(-1));
    EXPECT_TRUE(prompt.Informs.empty());
}

TEST_F(LoggingPageTest, DeleteAsksFirstAndEditOpensTheFile)
{
    dir.Write("Program Files/DuvoroDuzo/K4/Client/crash.elf", "x");
    dir.Write("Program Files/DuvoroDuzo/K4/Client/upload.log", "x");
    Start();
    QTreeView* grid = View("tvLogFiles");
    const std::string crash = ClientFolder() + "/crash.elf";

    prompt.Answers = {false};
    ClickRowButton("tsLogging", "tvLogFiles", "Name", "crash.elf", 0);
    ASSERT_EQ(prompt.Questions.size(), 1u);
    EXPECT_NE(prompt.Questions[0].find("crash.elf is an application log file."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(crash));
    EXPECT_EQ(Names(grid, "Name"), (std::vector<std::string>{"crash.elf", "upload.log"}));

    prompt.Answers = {true};
    ClickRowButton("tsLogging", "tvLogFiles", "Name", "crash.elf", 0);
    EXPECT_FALSE(std::filesystem::exists(crash));
    EXPECT_EQ(Names(grid, "Name"), (std::vector<std::string>{"upload.log"}));
    EXPECT_EQ(Find<QLabel>("lblNotice")->text().toStdString(), "Log file deleted: " + crash);
    EXPECT_FALSE(FindRow(grid, 0, "Eureka Log").isValid());
    EXPECT_TRUE(grid->isExpanded(FindRow(grid, 0, "Other")));
    EXPECT_EQ(Names(Main().Summary()->View(DataSetId::Logging), "Name"), (std::vector<std::string>{"upload.log"}));

    ClickRowButton("tsLogging", "tvLogFiles", "Name", "upload.log", 1);
    ASSERT_EQ(desktop.Opened.size(), 1u);
    EXPECT_EQ(desktop.Opened[0], ClientFolder() + "/upload.log");
    EXPECT_TRUE(prompt.Informs.empty());
}

// A file the system will not let go is said so, with the system's reason, and
// logged; its row stays, current.
TEST_F(LoggingPageTest, AFileThatCannotBeDeletedIsReportedAndLogged)
{
    dir.Write("Program Files/DuvoroDuzo/K4/Client/crash.elf", "x");
    dir.Write("Program Files/DuvoroDuzo/K4/Client/upload.log", "x");
    Start();
    const ImmutableFolder hold(ClientFolder());
    if (!hold.Held())
        GTEST_SKIP() << "no immutable flag on this file system";
    prompt.Answers = {true};
    ClickRowButton("tsLogging", "tvLogFiles", "Name", "crash.elf", 0);
    const std::string said = "Cannot delete file \"" + ClientFolder() + "/crash.elf\". Operation not permitted";
    ASSERT_EQ(prompt.Informs.size(), 1u);
    EXPECT_EQ(prompt.Informs[0].rfind(said, 0), 0u) << prompt.Informs[0];
    EXPECT_NE(ReadFile(dir.Path() / "K4Support.log").find(said), std::string::npos);
    QTreeView* grid = View("tvLogFiles");
    EXPECT_EQ(Names(grid, "Name"), (std::vector<std::string>{"crash.elf", "upload.log"}));
    EXPECT_EQ(grid->currentIndex().siblingAtColumn(ColumnOf(grid, "Name")).data().toString(), "crash.elf");
}

} // namespace
} // namespace k4::test
