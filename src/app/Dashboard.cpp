#include "app/Dashboard.h"

#include "checks/PracticeStatus.h"
#include "checks/Requirements.h"
#include "framework/QTXExceptions.h"
#include "logging/LogFiles.h"
#include "platform/System.h"

#include <filesystem>

namespace k4 {

namespace {

// Runs its action when the scope ends, also by an exception.
template <class F>
class TOnExit {
public:
    explicit TOnExit(F action) : action_(std::move(action)) {}
    TOnExit(const TOnExit&) = delete;
    TOnExit& operator=(const TOnExit&) = delete;
    ~TOnExit() { action_(); }

private:
    F action_;
};

void ShowPracticeStatus(TDashboard& dashboard, ICheckRunView& view)
{
    ReadPracticeStatus(dashboard);
    view.ShowPracticeStatus(PracticeCodePane(dashboard), ClinicalSystemPane(dashboard));
}

void ShowSystemInfo(TDashboard& dashboard, ICheckRunView& view)
{
    ReadSystemInfo(dashboard);
    view.ShowSystemInfo(dashboard.FUserName, dashboard.FComputerName, dashboard.FOperatingSystem);
}

void ShowLoggingSettings(TDashboard&, ICheckRunView& view)
{
    const TLoggingSettings settings = ReadLoggingSettings();
    view.ShowLoggingSettings(settings.Level, settings.AppSpecific);
}

void FillLogFileList(TDashboard& dashboard, ICheckRunView&)
{
    FillLogFiles(dashboard.Data().cdsLogging, dashboard.FLogGroupResults);
}

// Two operations of two subsystems add to cdsHealthCheck, so the run empties it.
void FillHealthCheck(TDashboard& dashboard, ICheckRunView& view)
{
    TDataSet& checks = dashboard.Data().cdsHealthCheck;
    checks.EmptyDataSet();
    LoadRequirements(dashboard.Settings().ChecksFile, checks,
                     [&view](const std::string& caption) { view.SetCaption(caption); });
    // CheckKeyFiles goes here, once the report event rules can be read.
    dashboard.UpdateCheckGroupResults();
}

// The data set is thawed before the filter and the groups are touched, so that
// the views see the new rows; the grid stays frozen until the step ends.
void RunStep(TDashboard& dashboard, ICheckRunView& view, const TCheckStep& step)
{
    if (!step.Grid) {
        step.Operation(dashboard, view);
        return;
    }
    view.Freeze(*step.Grid);
    TOnExit thaw([&] { view.Thaw(*step.Grid); });
    {
        TDataSet& data = GridDataSet(dashboard.Data(), *step.Grid);
        data.DisableControls();
        TOnExit enable([&] { data.EnableControls(); });
        step.Operation(dashboard, view);
    }
    if (step.Summary)
        view.ResetSummaryFilter(*step.Summary);
    if (step.Expand)
        view.ExpandGroups(*step.Expand);
}

} // namespace

std::string DefaultChecksFile()
{
    return (std::filesystem::path(platform::ProgramPath()).parent_path() / "K4Support.INI").string();
}

TDataSet& GridDataSet(TdataK4Support& data, TGrid grid)
{
    switch (grid) {
    case TGrid::AppSpecificLogging:
    case TGrid::HealthCheck:
        return data.cdsHealthCheck;
    case TGrid::LogFiles:
        return data.cdsLogging;
    case TGrid::Events:
        return data.cdsEvents;
    case TGrid::Tasks:
        return data.cdsTasks;
    }
    throw EQTXUnexpectedState();
}

std::vector<TCheckStep> TDashboard::StandardSteps()
{
    using std::nullopt;
    return {
        {nullopt, ShowPracticeStatus, nullopt, nullopt},
        {nullopt, ShowSystemInfo, nullopt, nullopt},
        {TGrid::AppSpecificLogging, ShowLoggingSettings, nullopt, nullopt},
        {TGrid::LogFiles, FillLogFileList, TSummary::Logging, TGrid::LogFiles},
        {TGrid::HealthCheck, FillHealthCheck, TSummary::Configuration, TGrid::HealthCheck},
        // FillEvents: {TGrid::Events, ..., TSummary::Events, TGrid::Events}
        // LoadTasks:  {TGrid::Tasks, ..., TSummary::Tasks, TGrid::Tasks}
    };
}

TDashboard::TDashboard(TdataK4Support& data, TDashboardSettings settings)
    : TDashboard(data, std::move(settings), StandardSteps())
{
}

TDashboard::TDashboard(TdataK4Support& data, TDashboardSettings settings,
                       std::vector<TCheckStep> steps)
    : data_(data), settings_(std::move(settings)), steps_(std::move(steps))
{
}

void TDashboard::RunChecks(ICheckRunView& view)
{
    for (const TCheckStep& step : steps_)
        RunStep(*this, view, step);
}

void TDashboard::UpdateCheckGroupResults()
{
    UpdateGroupResults(data_.cdsHealthCheck, "TestGroup", "TestResult", FCheckGroupResults);
}

} // namespace k4
