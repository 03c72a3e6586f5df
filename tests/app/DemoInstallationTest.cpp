// The demo installation must keep showing what it is there to show: results
// of every level on the Configuration page and log files of every kind.
#include "DemoInstallation.h"
#include "TempDir.h"
#include "app/Dashboard.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace k4 {
namespace {

TEST(DemoInstallation, GivesResultsOfEveryLevel)
{
    test::TempDir dir;
    demo::CreateDemoInstallation(dir.Str());
    test::ScopedEnv programFiles("ProgramFiles", (dir.Path() / demo::ProgramFilesDir).c_str());
    test::ScopedEnv winDir("WinDir", (dir.Path() / demo::WindowsDir).c_str());

    TdataK4Support data;
    Dashboard dashboard(data, {(dir.Path() / demo::SupportDir / "K4Support.INI").string()});
    NullCheckRunView view;
    dashboard.RunChecks(view);

    EXPECT_EQ(dashboard.FPracticeCode, "P12345");
    EXPECT_EQ(dashboard.FClinicalSystem, "Kestrel Clinical");
    std::map<std::string, int> checks;
    for (int row = 0; row < data.cdsHealthCheck.RecordCount(); ++row)
        checks[data.cdsHealthCheck.Text(row, 1)] = data.cdsHealthCheck.Integer(row, 3);
    EXPECT_EQ(checks["K4Client"], 0);        // at the latest version
    EXPECT_EQ(checks["Vellix"], 1);          // between minimum and latest
    EXPECT_EQ(checks["K4Uploader"], 2);      // below the minimum
    EXPECT_EQ(checks["VellixScheduler"], 0); // no version resource
    EXPECT_EQ(checks["QTMClient"], 2);       // missing
    EXPECT_EQ(checks["Report templates"], 2);
    EXPECT_EQ(checks["Vellix scheduler running"], 2);

    std::set<std::string> groups;
    for (int row = 0; row < data.cdsLogging.RecordCount(); ++row)
        groups.insert(data.cdsLogging.Text(row, 0));
    EXPECT_EQ(groups, (std::set<std::string>{"CodeSite", "Eureka Log", "Other"}));
    EXPECT_EQ(data.cdsLogging.RecordCount(), 5); // the hidden log is not listed
    EXPECT_EQ(dashboard.LogGroupResult("Eureka Log"), 2);
}

} // namespace
} // namespace k4
