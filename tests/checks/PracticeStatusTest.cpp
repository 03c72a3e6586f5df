/*
 * Points WinDir and ProgramFiles into a TempDir, then writes QTMClient.INI and OvPremVellix.INI
 * there or leaves them out. It checks what ReadPracticeStatus puts into SystemFacts and how the
 * two panes built from those facts show it. ReadSystemInfo is checked against set and unset
 * environment variables.
 */
#include "checks/PracticeStatus.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace k4 {
namespace {

using test::ScopedEnv;
using test::TempDir;

void ExpectUnknown(const PaneText& pane, const char* hint)
{
    EXPECT_EQ(pane.Caption, "Unknown");
    EXPECT_TRUE(pane.Red);
    EXPECT_EQ(pane.Hint, hint);
}

class PracticeStatusTest : public ::testing::Test {
protected:
    void Show()
    {
        // The panes are built from facts, so they must be made after ReadPracticeStatus has filled
        // them.
        ReadPracticeStatus(facts);
        practice = PracticeCodePane(facts);
        clinical = ClinicalSystemPane(facts);
    }

    TempDir dir;
    // Members start in declaration order, so dir exists before its path is used here.
    ScopedEnv winDir{"WinDir", (dir.Str() + "/win").c_str()};
    ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    SystemFacts facts;
    PaneText practice, clinical;
};

TEST_F(PracticeStatusTest, MissingFilesAndEmptyValuesShowRedUnknown)
{
    // A value left in facts from an earlier read must be cleared when the file is missing.
    facts.FPracticeCode = "from an earlier run";
    Show();
    EXPECT_EQ(facts.FPracticeCode, "");
    EXPECT_EQ(facts.FClinicalSystem, "");
    ExpectUnknown(practice, "Check QTMClient.INI");
    ExpectUnknown(clinical, "Check OvPremVellix.INI");

    // An empty Practice_Code and a file lacking the expected section both still count as unknown.
    dir.Write("win/QTMClient.INI", "[Practice1]\nPractice_Code=\n");
    dir.Write("pf/DuvoroDuzo/Vellix/OvPremVellix.INI", "[Other]\nName=Not this\n");
    Show();
    ExpectUnknown(practice, "Check QTMClient.INI");
    ExpectUnknown(clinical, "Check OvPremVellix.INI");
}

TEST_F(PracticeStatusTest, FoundValuesShowInTheWindowTextColour)
{
    Show();
    // Lower-case section and key names, spaces around "=", and quotes round the name are all
    // accepted; the first Show, before these files exist, does not stop the next one from seeing
    // them.
    dir.Write("win/QTMClient.INI", "[practice1]\npractice_code = P1234\n");
    dir.Write("pf/DuvoroDuzo/Vellix/OvPremVellix.INI", "[DBType]\nName=\"Kestrel Clinical\"\n");
    Show();
    EXPECT_EQ(facts.FPracticeCode, "P1234");
    EXPECT_EQ(facts.FClinicalSystem, "Kestrel Clinical");
    EXPECT_EQ(practice.Caption, "P1234");
    EXPECT_FALSE(practice.Red);
    EXPECT_EQ(practice.Hint, "");
    EXPECT_EQ(clinical.Caption, "Kestrel Clinical");
    EXPECT_FALSE(clinical.Red);
    EXPECT_EQ(clinical.Hint, "");
}

TEST_F(PracticeStatusTest, SystemInfoComesFromTheEnvironment)
{
    ScopedEnv user("USERNAME", "bob");
    ScopedEnv computer("COMPUTERNAME", "DESK-7");
    ScopedEnv os("OS", nullptr);
    facts.FOperatingSystem = "from an earlier run";
    ReadSystemInfo(facts);
    EXPECT_EQ(facts.FUserName, "bob");
    EXPECT_EQ(facts.FComputerName, "DESK-7");
    EXPECT_EQ(facts.FOperatingSystem, "");
}

} // namespace
} // namespace k4
