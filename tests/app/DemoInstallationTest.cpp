// The demo installation must keep showing what it is there to show: results
// of every level on the Configuration page and log files of every kind.
#include "DemoInstallation.h"
#include "TempDir.h"
#include "TestDoubles.h"
#include "app/Dashboard.h"
#include "framework/QTXExceptions.h"
#include "upload/K4Queue.h"
#include "upload/Tasks.h"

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
    test::ScopedEnv programFiles("ProgramFiles", dir.Path() / demo::ProgramFilesDir);
    test::ScopedEnv winDir("WinDir", dir.Path() / demo::WindowsDir);

    TdataK4Support data;
    Dashboard dashboard(data, {(dir.Path() / demo::SupportDir / "K4Support.INI").string()});
    NullCheckRunView view;
    dashboard.RunChecks(view);

    EXPECT_EQ(dashboard.Facts().FPracticeCode, "P12345");
    EXPECT_EQ(dashboard.Facts().FClinicalSystem, "Kestrel Clinical");
    std::map<std::string, int> checks;
    for (int row = 0; row < data.cdsHealthCheck.RecordCount(); ++row)
        checks[data.cdsHealthCheck.Text(row, 1)] = data.cdsHealthCheck.Integer(row, 3);
    EXPECT_EQ(checks["K4Client"], 0);        // at the latest version
    EXPECT_EQ(checks["Vellix"], 1);          // between minimum and latest
    EXPECT_EQ(checks["K4Uploader"], 2);      // below the minimum
    EXPECT_EQ(checks["VellixScheduler"], 0); // no version resource
    EXPECT_EQ(checks["QTMClient"], 2);       // missing
    EXPECT_EQ(checks["service.token"], 0);   // owner-only on every system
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
    EXPECT_EQ(events["Retired extract"], "2 key OLD-TARGET missing\r\nEvent requires explicit permission\r\n");
    EXPECT_EQ(practices, (std::set<std::string>{"P12345", "NORTHERN-VALLEY-HEAL"}));

    // Queue jobs of every assessment, by the first group of their identifier.
    std::map<std::string, int> tasks;
    for (int row = 0; row < data.cdsTasks.RecordCount(); ++row)
        tasks[data.cdsTasks.Text(row, TaskField::FILEID).substr(0, 9)] = data.cdsTasks.Integer(row, TaskField::RESULT);
    EXPECT_EQ(tasks, (std::map<std::string, int>{{"{A1B2C3D4", 0}, // progressing
                                                 {"{B2C3D4E5", 1}, // stalled
                                                 {"{C3D4E5F6", 1}, // just queued
                                                 {"{D4E5F6A7", 2}, // never started
                                                 {"{E5F6A7B8", 0}, // completed
                                                 {"{F6A7B8C9", 2}, // queued copy missing
                                                 {"{0718293A", 2}, // waits for permission
                                                 {"{}", 2}}));     // no attributes
}

// Abandoning a demo task marks it completed in index.xml and removes its
// queued copy and, as the job asks, its source.
TEST(DemoInstallation, AbandonsATask)
{
    test::TempDir dir;
    demo::CreateDemoInstallation(dir.Str());
    test::ScopedEnv programFiles("ProgramFiles", dir.Path() / demo::ProgramFilesDir);
    test::ScopedEnv winDir("WinDir", dir.Path() / demo::WindowsDir);
    const std::filesystem::path client = dir.Path() / demo::ProgramFilesDir / "DuvoroDuzo" / "K4" / "Client";
    const std::string id = "C3D4E5F6-A7B8-4C9D-AEBF-2A3B4C5D6E7F";
    const std::filesystem::path copy = client / "Queue" / ("{" + id + "}");
    const std::filesystem::path source =
        dir.Path() / demo::ProgramFilesDir / "DuvoroDuzo" / "Vellix" / "Output" / "Vaccinations C3D4.csv";
    ASSERT_TRUE(std::filesystem::exists(copy) && std::filesystem::exists(source));

    TdataK4Support data;
    LoadTasks(data.cdsTasks);
    for (int row = 0; row < data.cdsTasks.RecordCount(); ++row)
        if (data.cdsTasks.Text(row, TaskField::FILEID) == "{" + id + "}")
            data.cdsTasks.SetCurrentRow(row);
    test::ScriptedPrompt prompt;
    prompt.Answers = {true};
    AbandonedTasks abandoned;
    AbandonTask(data.cdsTasks, abandoned, prompt, [](std::string_view, bool) { return false; });

    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_FALSE(std::filesystem::exists(source));
    TK4Queue queue(false);
    EXPECT_TRUE(IsDateSet(queue.GetJob("{" + id + "}")->completed));
}

} // namespace
} // namespace k4
