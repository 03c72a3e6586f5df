/*
 * Tests that ShowPracticeStatus finds a practice code and a clinical system in INI files under the
 * folders named by WinDir and ProgramFiles, keeps them on the dashboard and hands two panes to the
 * view. It also tests that ShowSystemInfo copies the user, computer and OS values from the
 * environment. StatusView records what the view receives, so each test can check a pane's caption,
 * red flag and hint. The fixture points both variables into a fresh temp folder, so the INI files
 * are absent until a test writes them.
 */
#include "app/PracticeStatus.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace k4 {
namespace {

using test::ScopedEnv;
using test::TempDir;

// View stub that keeps the last panes and the last system line it was given, for the tests to
// inspect.
class StatusView : public NullCheckRunView {
public:
    void ShowPracticeStatus(const TStatusPane& p, const TStatusPane& c) override
    {
        practice = p;
        clinical = c;
    }
    void ShowSystemInfo(const std::string& u, const std::string& c, const std::string& o) override
    {
        // Joining with "|" lets one comparison check all three values and their order; an empty OS
        // leaves a trailing "|".
        system = u + "|" + c + "|" + o;
    }
    TStatusPane practice, clinical;
    std::string system;
};

// A value that was not found must show the caption "Unknown" in red, with a hint naming the INI
// file to check.
void ExpectUnknown(const TStatusPane& pane, const char* hint)
{
    EXPECT_EQ(pane.Caption, "Unknown");
    EXPECT_TRUE(pane.Red);
    EXPECT_EQ(pane.Hint, hint);
}

class PracticeStatusTest : public ::testing::Test {
protected:
    void Show() { ShowPracticeStatus(dashboard, view); }

    TempDir dir;
    // Declared after dir, because members are built in declaration order and this path uses
    // dir.Str().
    ScopedEnv winDir{"WinDir", (dir.Str() + "/win").c_str()};
    ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    TdataK4Support data;
    TDashboard dashboard{data, {}};
    StatusView view;
};

TEST_F(PracticeStatusTest, MissingFilesAndEmptyValuesShowRedUnknown)
{
    // A stale value proves that Show clears the field when nothing is found, rather than keeping
    // the old one.
    dashboard.FPracticeCode = "from an earlier run";
    Show();
    EXPECT_EQ(dashboard.FPracticeCode, "");
    EXPECT_EQ(dashboard.FClinicalSystem, "");
    ExpectUnknown(view.practice, "Check QTMClient.INI");
    ExpectUnknown(view.clinical, "Check OvPremVellix.INI");

    // An empty key and a file without the wanted section must count as not found, just like a
    // missing file.
    dir.Write("win/QTMClient.INI", "[Practice1]\nPractice_Code=\n");
    dir.Write("pf/DuvoroDuzo/Vellix/OvPremVellix.INI", "[Other]\nName=Not this\n");
    Show();
    ExpectUnknown(view.practice, "Check QTMClient.INI");
    ExpectUnknown(view.clinical, "Check OvPremVellix.INI");
}

TEST_F(PracticeStatusTest, FoundValuesShowInTheWindowTextColour)
{
    Show();
    // The section and key are lower case with blanks around "=", and the clinical name is quoted;
    // both must still be read, and the quotes are dropped.
    dir.Write("win/QTMClient.INI", "[practice1]\npractice_code = P1234\n");
    dir.Write("pf/DuvoroDuzo/Vellix/OvPremVellix.INI", "[DBType]\nName=\"EMIS Web\"\n");
    Show();
    EXPECT_EQ(dashboard.FPracticeCode, "P1234");
    EXPECT_EQ(dashboard.FClinicalSystem, "EMIS Web");
    EXPECT_EQ(view.practice.Caption, "P1234");
    EXPECT_FALSE(view.practice.Red);
    EXPECT_EQ(view.practice.Hint, "");
    EXPECT_EQ(view.clinical.Caption, "EMIS Web");
    EXPECT_FALSE(view.clinical.Red);
    EXPECT_EQ(view.clinical.Hint, "");
}

TEST_F(PracticeStatusTest, SystemInfoComesFromTheEnvironment)
{
    ScopedEnv user("USERNAME", "bob");
    ScopedEnv computer("COMPUTERNAME", "DESK-7");
    ScopedEnv os("OS", nullptr);
    // With OS given nullptr, the stale value must become empty rather than be kept.
    dashboard.FOperatingSystem = "from an earlier run";
    ShowSystemInfo(dashboard, view);
    EXPECT_EQ(dashboard.FUserName, "bob");
    EXPECT_EQ(dashboard.FComputerName, "DESK-7");
    EXPECT_EQ(dashboard.FOperatingSystem, "");
    EXPECT_EQ(view.system, "bob|DESK-7|");
}

} // namespace
} // namespace k4
