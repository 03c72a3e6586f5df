#include "app/Dashboard.h"

#include "RulesStore.h"
#include "TempDir.h"
#include "Unprivileged.h"
#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace k4 {
namespace {

using test::ScopedEnv;
using test::TempDir;

const char* const DataSetNames[] = {"HealthCheck", "Events", "Tasks", "Logging"};

// Writes down what the run tells the window, and whether the step's data set
// was frozen at that moment.
class RecordingView : public ICheckRunView {
public:
    explicit RecordingView(TdataK4Support& data) : data_(data) {}

    void StepStarted(DataSetId dataSet) override { Add("started", dataSet); }
    void StepFinished(DataSetId dataSet) override { Add("finished", dataSet); }
    void SetCaption(const std::string& caption) override
    {
        calls.push_back("caption " + caption + Frozen(data_.cdsHealthCheck));
    }
    void ShowPracticeStatus(const PaneText& practice, const PaneText& clinical) override
    {
        calls.push_back("practice " + practice.Caption + "/" + clinical.Caption);
    }
    void ShowSystemInfo(const std::string& user, const std::string& computer, const std::string& os) override
    {
        calls.push_back("system " + user + "/" + computer + "/" + os);
    }
    void ShowLoggingSettings(int level, bool appSpecific) override
    {
        calls.push_back("logging " + std::to_string(level) + (appSpecific ? " on" : " off"));
    }
    void ShowRulesReadOnly(const std::string& reason) override
    {
        calls.push_back(reason.empty() ? "rules writable" : "rules read-only: " + reason);
    }

    std::vector<std::string> calls;

private:
    static std::string Frozen(const DataSet& data) { return data.ControlsDisabled() ? " (frozen)" : ""; }
    void Add(const char* what, DataSetId dataSet)
    {
        calls.push_back(std::string(what) + " " + DataSetNames[static_cast<int>(dataSet)] +
                        Frozen(DataSetOf(data_, dataSet)));
    }
    TdataK4Support& data_;
};

class CountingObserver : public IDataSetObserver {
public:
    void DataChanged() override { ++dataChanged; }
    void RowInserted(int) override { ++other; }
    void FieldChanged(int, int) override { ++other; }
    void CurrentChanged(int) override { ++other; }
    int dataChanged = 0;
    int other = 0;
};

class DashboardTest : public ::testing::Test {
protected:
    DashboardTest() { std::filesystem::create_directories(dir.Path() / "win" / "QTMStore"); }
    std::string ChecksFile() const { return dir.Str() + "/K4Support.INI"; }

    TempDir dir;
    ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    ScopedEnv winDir{"WinDir", (dir.Str() + "/win").c_str()};
    ScopedEnv user{"USERNAME", "alice"};
    ScopedEnv computer{"COMPUTERNAME", "PC1"};
    ScopedEnv os{"OS", "Windows_NT"};
    test::RulesStore store;
    TdataK4Support data;
    RecordingView view{data};
};

TEST_F(DashboardTest, TheRunCallsItsStepsInTheFixedOrder)
{
    dir.Write("K4Support.INI", "[Application]\nCaption=Test dashboard\n");
    WriteLoggingLevel(0);
    WriteAppSpecificLogging(true);
    Dashboard dashboard(data, {ChecksFile()});
    dashboard.RunChecks(view);
    EXPECT_EQ(view.calls, (std::vector<std::string>{
                              "practice Unknown/Unknown",
                              "system alice/PC1/Windows_NT",
                              "logging 0 on",
                              "started Logging",
                              "finished Logging",
                              "started HealthCheck",
                              "caption Test dashboard (frozen)",
                              "finished HealthCheck",
                              "started Events",
                              "rules writable",
                              "finished Events",
                              "started Tasks",
                              "finished Tasks",
                          }));
}

TEST_F(DashboardTest, EveryRunReplacesTheRowsAndGroupResults)
{
    dir.Write("pf/Vellix/here.dat", "x");
    dir.Write("pf/DuvoroDuzo/K4/Client/client.log", "log");
    dir.Write("K4Support.INI", "[1]\nName=Here\nType=2\nGroup=Files\nPath=%s\\Vellix\\here.dat\n"
                               "[2]\nName=Gone\nType=2\nGroup=Files\nPath=%s\\Vellix\\gone.dat\n"
                               "[3]\nName=Also here\nType=2\nGroup=Fine\nPath=%s\\Vellix\\here.dat\n");
    Dashboard dashboard(data, {ChecksFile()});
    CountingObserver checks;
    data.cdsHealthCheck.AddObserver(&checks);
    for (int run = 1; run <= 2; ++run) {
        dashboard.RunChecks(view);
        EXPECT_EQ(data.cdsHealthCheck.RecordCount(), 3);
        EXPECT_EQ(data.cdsLogging.RecordCount(), 1);
        EXPECT_EQ(checks.dataChanged, run); // one refill, told once
        EXPECT_EQ(checks.other, 0);
    }
    EXPECT_EQ(dashboard.CheckGroupResult("Files"), 2);
    EXPECT_EQ(dashboard.CheckGroupResult("Fine"), 0);
    EXPECT_EQ(dashboard.CheckGroupResult("Nowhere"), -1);
    EXPECT_EQ(dashboard.LogGroupResult("Other"), 1);
    EXPECT_EQ(dashboard.LogGroupResult("CodeSite"), -1);
    data.cdsHealthCheck.RemoveObserver(&checks);
}

TEST_F(DashboardTest, KeyRowsFollowTheRequirementsAndEveryRuleIsAnEventRow)
{
    dir.Write("K4Support.INI", "[1]\nName=Gone\nType=2\nGroup=Files\nPath=%s\\gone.dat\n");
    store.Write("reportEvents.xml", test::RulesXml(test::RuleXml({{"targetKey", "NDA"}, {"provider", "K4"}}) +
                                                   test::RuleXml({{"targetKey", "NDA"}, {"permission", "2"}})));
    Dashboard dashboard(data, {ChecksFile()});
    dashboard.RunChecks(view);
    ASSERT_EQ(data.cdsHealthCheck.RecordCount(), 2);
    EXPECT_EQ(data.cdsHealthCheck.Text(0, HealthCheckField::TestName), "NDA.pub"); // added last
    EXPECT_EQ(data.cdsHealthCheck.Text(1, HealthCheckField::TestName), "Gone");
    EXPECT_EQ(dashboard.CheckGroupResult("Keys"), 2);
    EXPECT_EQ(data.cdsEvents.RecordCount(), 2);
}

// A support engineer who may read the store but not write its lock: the run
// reads the rules without it, goes on to the queue, and tells the window why
// the rules are read-only.
TEST_F(DashboardTest, RulesTheUserMayNotLockAreReadAndMarkedReadOnly)
{
    dir.Write("K4Support.INI", "[1]\nName=Gone\nType=2\nGroup=Files\nPath=%s\\gone.dat\n");
    store.Write("reportEvents.xml", test::RulesXml(test::RuleXml({{"targetKey", "NDA"}, {"provider", "K4"}})));
    store.Write("indexSnapshot.xml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><K4QueueIndex><job fileId=\"1\"/></K4QueueIndex>");
    test::Unprivileged user({dir.Path(), store.dir.Path()});
    if (!user.Held())
        GTEST_SKIP() << "wine runs as one Linux user and grants it every folder";
    std::filesystem::permissions(store.StoreFolder(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Dashboard dashboard(data, {ChecksFile()});
    ASSERT_NO_THROW(dashboard.RunChecks(view));
    EXPECT_EQ(data.cdsEvents.RecordCount(), 1);
    EXPECT_EQ(data.cdsHealthCheck.RecordCount(), 2); // the key row too
    EXPECT_EQ(data.cdsTasks.RecordCount(), 1);
    const auto marked = std::find_if(view.calls.begin(), view.calls.end(),
                                     [](const std::string& call) { return call.starts_with("rules "); });
    ASSERT_NE(marked, view.calls.end());
    EXPECT_EQ(marked->rfind("rules read-only: Cannot write file \"", 0), 0u) << *marked;
    EXPECT_NE(marked->find("reportEvents.lck"), std::string::npos) << *marked;
}

TEST_F(DashboardTest, GroupResultsAreUnspecifiedBeforeTheFirstRun)
{
    Dashboard dashboard(data, {ChecksFile()});
    EXPECT_EQ(dashboard.CheckGroupResult("Component"), -1);
    EXPECT_EQ(dashboard.LogGroupResult("Other"), -1);
}

void AddRow(DataSet& data, const char* text)
{
    data.Insert();
    data.SetField(0, text);
}

// The failed step's rows so far stay, its Problem row says why, and the run
// goes on; the next run starts without the failure.
TEST_F(DashboardTest, AFailingFillStepBecomesAProblemRowAndTheRunGoesOn)
{
    bool fail = true;
    std::vector<CheckStep> steps = {
        {DataSetId::Events,
         [&fail](Dashboard& d, ICheckRunView&) {
             d.Data().cdsEvents.EmptyDataSet();
             AddRow(d.Data().cdsEvents, "before the error");
             if (fail)
                 throw EQTXException("Store cannot be read");
         }},
        {DataSetId::Tasks,
         [](Dashboard& d, ICheckRunView&) {
             d.Data().cdsTasks.EmptyDataSet();
             AddRow(d.Data().cdsTasks, "this run");
         }},
    };
    Dashboard dashboard(data, {ChecksFile()}, std::move(steps));
    dashboard.RunChecks(view);
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"started Events", "finished Events", "started Tasks", "finished Tasks"}));
    EXPECT_FALSE(data.cdsEvents.ControlsDisabled());
    ASSERT_EQ(data.cdsEvents.RecordCount(), 2);
    EXPECT_EQ(data.cdsEvents.Text(1, 0), "before the error");
    EXPECT_EQ(data.cdsEvents.Text(0, EventField::REPORTNAME),
              "The report event rules cannot be checked: Store cannot be read (EQTXException)");
    EXPECT_EQ(data.cdsEvents.Integer(0, EventField::RESULT), rsProblem);
    ASSERT_EQ(data.cdsTasks.RecordCount(), 1);
    EXPECT_EQ(data.cdsTasks.Text(0, 0), "this run");
    ASSERT_EQ(dashboard.StepFailures().size(), 1u);
    EXPECT_EQ(dashboard.StepFailures()[0].ErrorClass, "EQTXException");

    fail = false;
    dashboard.RunChecks(view);
    EXPECT_TRUE(dashboard.StepFailures().empty());
    EXPECT_EQ(data.cdsEvents.RecordCount(), 1);
}

// A step without a data set comes before the fills: its error ends the run
// with every data set as the previous run left it.
TEST_F(DashboardTest, AFailingStepWithoutADataSetEndsTheRun)
{
    AddRow(data.cdsTasks, "previous run");
    std::vector<CheckStep> steps = {
        {std::nullopt, [](Dashboard&, ICheckRunView&) { throw EQTXException("Settings cannot be read"); }},
        {DataSetId::Tasks, [](Dashboard& d, ICheckRunView&) { d.Data().cdsTasks.EmptyDataSet(); }},
    };
    Dashboard dashboard(data, {ChecksFile()}, std::move(steps));
    EXPECT_THROW(dashboard.RunChecks(view), EQTXException);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(data.cdsTasks.Text(0, 0), "previous run");
    const auto standard = Dashboard::StandardSteps();
    const auto firstFill = std::find_if(standard.begin(), standard.end(), [](const CheckStep& s) { return s.Fills; });
    EXPECT_TRUE(std::none_of(firstFill, standard.end(), [](const CheckStep& s) { return !s.Fills; }))
        << "the steps without a data set come first";
}

} // namespace
} // namespace k4
