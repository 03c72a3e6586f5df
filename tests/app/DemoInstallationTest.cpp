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

    EXPECT_EQ(checks["NDA2026.pub"], 0);
    EXPECT_EQ(checks["QOF-EXTRACT.pub"], 0);
    EXPECT_EQ(checks["FLU-REGION.pub"], 2);
    EXPECT_EQ(checks["OLD-TARGET.pub"], 2); // of the nested rule
    EXPECT_EQ(dashboard.CheckGroupResult("Keys"), 2);

    std::map<std::string, std::string> events; // report name to result and text
    std::set<std::string> practices;
    const DataSet& rows = data.cdsEvents;
    for (int row = 0; row < rows.RecordCount(); ++row) {
        events[rows.Text(row, EventField::REPORTNAME)] =
            rows.Text(row, EventField::RESULT) + " " + rows.Text(row, EventField::TEXT);
        practices.insert(rows.Text(row, EventField::PRACTICECODE));
    }
    EXPECT_EQ(events.size(), 10u);
    EXPECT_EQ(events["HbA1c quarterly"], "0 ");
    EXPECT_EQ(events["Foot checks"], "1 Event requires explicit permission\r\n");
    EXPECT_EQ(events["Vaccinations"], "2 key FLU-REGION missing\r\n");
    EXPECT_EQ(events["Declined"], "2 Event not permitted\r\nkey FLU-REGION missing\r\n");
    EXPECT_EQ(events["Prevalence"], "0 "); // permission 7, provider "k4"
    EXPECT_EQ(events["Retired extract"], "2 Event requires explicit permission\r\nkey OLD-TARGET missing\r\n");
    EXPECT_EQ(practices, (std::set<std::string>{"P12345", "NORTHERN-VALLEY-HEAL"}));
}

} // namespace
} // namespace k4
