#include "app/Dashboard.h"

#include "app/KeyFileChecks.h"
#include "app/ServiceTokenCheck.h"
#include "checks/PracticeStatus.h"
#include "checks/Requirements.h"
#include "events/EventsFill.h"
#include "events/ReportEventConfiguration.h"
#include "framework/QTXExceptions.h"
#include "logging/LogFiles.h"
#include "platform/OnExit.h"
#include "platform/System.h"
#include "upload/Tasks.h"

#include <filesystem>

namespace k4 {

namespace {

void ShowPracticeStatus(Dashboard& dashboard, ICheckRunView& view)
{
    ReadPracticeStatus(dashboard);
    view.ShowPracticeStatus(PracticeCodePane(dashboard), ClinicalSystemPane(dashboard));
}

void ShowSystemInfo(Dashboard& dashboard, ICheckRunView& view)
{
    ReadSystemInfo(dashboard);
    view.ShowSystemInfo(dashboard.FUserName, dashboard.FComputerName, dashboard.FOperatingSystem);
}

void ShowLoggingSettings(Dashboard&, ICheckRunView& view)
{
    const LoggingSettings settings = ReadLoggingSettings();
    view.ShowLoggingSettings(settings.Level, settings.AppSpecific);
}

void FillTasks(Dashboard& dashboard, ICheckRunView&)
{
    LoadTasks(dashboard.Data().cdsTasks);
}

void FillLogFileList(Dashboard& dashboard, ICheckRunView&)
{
    FillLogFiles(dashboard.Data().cdsLogging, dashboard.FLogGroupResults);
}

// Two operations of two subsystems add to cdsHealthCheck, so the run empties it.
void FillHealthCheck(Dashboard& dashboard, ICheckRunView& view)
{
    DataSet& checks = dashboard.Data().cdsHealthCheck;
    checks.EmptyDataSet();
    LoadRequirements(dashboard.Settings().ChecksFile, checks,
                     [&view](const std::string& caption) { view.SetCaption(caption); });
    try {
        CheckKeyFiles(checks, dashboard.RunRules());
    } catch (const EXmlParseError&) {
        // the Events page says why; the run goes on to it
    }
    CheckServiceToken(checks);
    dashboard.UpdateCheckGroupResults();
}

void FillEventRows(Dashboard& dashboard, ICheckRunView&)
{
    DataSet& events = dashboard.Data().cdsEvents;
    try {
        FillEvents(events, dashboard.RunRules());
    } catch (const EXmlParseError& e) {
        FillUnreadableRules(events, e);
    }
}

// The data set is thawed before the filter and the groups are touched, so that
// the views see the new rows; the grid stays frozen until the step ends.
void RunStep(Dashboard& dashboard, ICheckRunView& view, const CheckStep& step)
{
    if (!step.Grid) {
        step.Operation(dashboard, view);
        return;
    }
    view.Freeze(*step.Grid);
    OnExit thaw([&] { view.Thaw(*step.Grid); });
    {
        FrozenDataSet frozen(GridDataSet(dashboard.Data(), *step.Grid));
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

DataSet& GridDataSet(TdataK4Support& data, GridId grid)
{
    switch (grid) {
    case GridId::AppSpecificLogging:
    case GridId::HealthCheck:
        return data.cdsHealthCheck;
    case GridId::LogFiles:
        return data.cdsLogging;
    case GridId::Events:
        return data.cdsEvents;
    case GridId::Tasks:
        return data.cdsTasks;
    }
    throw EQTXUnexpectedState();
}

std::vector<CheckStep> Dashboard::StandardSteps()
{
    using std::nullopt;
    return {
        {nullopt, ShowPracticeStatus, nullopt, nullopt},
        {nullopt, ShowSystemInfo, nullopt, nullopt},
        {GridId::AppSpecificLogging, ShowLoggingSettings, nullopt, nullopt},
        {GridId::LogFiles, FillLogFileList, SummaryId::Logging, GridId::LogFiles},
        {GridId::HealthCheck, FillHealthCheck, SummaryId::Configuration, GridId::HealthCheck},
        {GridId::Events, FillEventRows, SummaryId::Events, GridId::Events},
        {GridId::Tasks, FillTasks, SummaryId::Tasks, GridId::Tasks},
    };
}

Dashboard::Dashboard(TdataK4Support& data, DashboardSettings settings)
    : Dashboard(data, std::move(settings), StandardSteps())
{
}

Dashboard::Dashboard(TdataK4Support& data, DashboardSettings settings,
                       std::vector<CheckStep> steps)
    : data_(data), settings_(std::move(settings)), steps_(std::move(steps))
{
}

void Dashboard::RunChecks(ICheckRunView& view)
{
    runRules_.reset();
    runRulesError_ = nullptr;
    OnExit forget([this] {
        runRules_.reset();
        runRulesError_ = nullptr;
    });
    for (const CheckStep& step : steps_)
        RunStep(*this, view, step);
}

const TOwnerList<TReportRule>& Dashboard::RunRules()
{
    // A document that cannot be read is read (and logged) once per run too.
    if (!runRules_ && !runRulesError_) {
        try {
            auto rules = std::make_unique<TOwnerList<TReportRule>>();
            ReadAllRules(*rules);
            runRules_ = std::move(rules);
        } catch (...) {
            runRulesError_ = std::current_exception();
        }
    }
    if (runRulesError_)
        std::rethrow_exception(runRulesError_);
    return *runRules_;
}

void Dashboard::UpdateCheckGroupResults()
{
    UpdateGroupResults(data_.cdsHealthCheck, "TestGroup", "TestResult", FCheckGroupResults);
}

} // namespace k4
