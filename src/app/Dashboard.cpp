#include "app/Dashboard.h"

#include "app/KeyFileChecks.h"
#include "app/ServiceTokenCheck.h"
#include "app/StepFailureRows.h"
#include "checks/PracticeStatus.h"
#include "checks/Requirements.h"
#include "events/EventsFill.h"
#include "events/ReportEventConfiguration.h"
#include "framework/QTXExceptions.h"
#include "logging/LogFiles.h"
#include "platform/FolderContents.h"
#include "platform/OnExit.h"
#include "platform/System.h"
#include "upload/Tasks.h"

#include <filesystem>

namespace k4 {

namespace {

void ShowPracticeStatus(Dashboard& dashboard, ICheckRunView& view)
{
    SystemFacts& facts = dashboard.Facts();
    ReadPracticeStatus(facts);
    view.ShowPracticeStatus(PracticeCodePane(facts), ClinicalSystemPane(facts));
}

void ShowSystemInfo(Dashboard& dashboard, ICheckRunView& view)
{
    SystemFacts& facts = dashboard.Facts();
    ReadSystemInfo(facts);
    view.ShowSystemInfo(facts.FUserName, facts.FComputerName, facts.FOperatingSystem);
}

void ShowLoggingSettings(Dashboard&, ICheckRunView& view)
{
    const LoggingSettings settings = ReadLoggingSettings();
    view.ShowLoggingSettings(settings.Level, settings.AppSpecific);
}

void FillTasks(Dashboard& dashboard, ICheckRunView&)
{
    LoadTasks(dashboard.Data().cdsTasks, dashboard.Abandoned());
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
    const TOwnerList<TReportRule>* rules = nullptr;
    try {
        rules = &dashboard.RunRules();
    } catch (const std::exception& e) {
        // the Events page says why; the keys' absence must not read as none
        AddKeysNotCheckedRow(checks, std::string(e.what()) + " (" + ExceptionClassName(e) + ")");
    }
    if (rules)
        CheckKeyFiles(checks, *rules);
    CheckServiceToken(checks);
    dashboard.UpdateCheckGroupResults();
}

void FillEventRows(Dashboard& dashboard, ICheckRunView& view)
{
    OnExit readOnly([&] { view.ShowRulesReadOnly(dashboard.RunRulesReadOnly()); });
    DataSet& events = dashboard.Data().cdsEvents;
    // Rules that cannot be parsed are a row of their own; a store file that
    // cannot be opened fails the step, which is then its row.
    try {
        FillEvents(events, dashboard.RunRules());
    } catch (const EXmlParseError& e) {
        FillUnreadableRules(events, e);
    }
}

// The data set is thawed before the view hears that the step finished, so that
// its views hold the new rows by then. A failure's row is added while frozen.
void RunStep(Dashboard& dashboard, ICheckRunView& view, const CheckStep& step, std::vector<StepFailure>& failures)
{
    if (!step.Fills) {
        step.Operation(dashboard, view);
        return;
    }
    view.StepStarted(*step.Fills);
    OnExit finished([&] { view.StepFinished(*step.Fills); });
    FrozenDataSet frozen(DataSetOf(dashboard.Data(), *step.Fills));
    try {
        step.Operation(dashboard, view);
    } catch (...) {
        failures.push_back(CaughtStepFailure(&dashboard, *step.Fills));
        AddStepFailureRow(dashboard.Data(), failures.back());
        dashboard.UpdateGroupResults();
    }
}

} // namespace

std::string DefaultChecksFile()
{
    return (std::filesystem::path(platform::ProgramPath()).parent_path() / "K4Support.INI").string();
}

DataSet& DataSetOf(TdataK4Support& data, DataSetId dataSet)
{
    switch (dataSet) {
    case DataSetId::HealthCheck:
        return data.cdsHealthCheck;
    case DataSetId::Events:
        return data.cdsEvents;
    case DataSetId::Tasks:
        return data.cdsTasks;
    case DataSetId::Logging:
        return data.cdsLogging;
    }
    throw EQTXUnexpectedState();
}

std::vector<CheckStep> Dashboard::StandardSteps()
{
    using std::nullopt;
    return {
        {nullopt, ShowPracticeStatus},
        {nullopt, ShowSystemInfo},
        {nullopt, ShowLoggingSettings},
        {DataSetId::Logging, FillLogFileList},
        {DataSetId::HealthCheck, FillHealthCheck},
        {DataSetId::Events, FillEventRows},
        {DataSetId::Tasks, FillTasks},
    };
}

Dashboard::Dashboard(TdataK4Support& data, DashboardSettings settings)
    : Dashboard(data, std::move(settings), StandardSteps())
{
}

Dashboard::Dashboard(TdataK4Support& data, DashboardSettings settings, std::vector<CheckStep> steps)
    : data_(data), settings_(std::move(settings)), steps_(std::move(steps))
{
}

void Dashboard::RunChecks(ICheckRunView& view)
{
    runRules_.reset();
    runRulesError_ = nullptr;
    failures_.clear();
    runRulesReadOnly_.clear();
    OnExit forget([this] {
        runRules_.reset();
        runRulesError_ = nullptr;
        runRulesReadOnly_.clear();
    });
    // The log search and the lookups of missing files read each folder once.
    const platform::ListingScope listings;
    for (const CheckStep& step : steps_)
        RunStep(*this, view, step, failures_);
}

const TOwnerList<TReportRule>& Dashboard::RunRules()
{
    // A document that cannot be read is read (and logged) once per run too.
    if (!runRules_ && !runRulesError_) {
        try {
            auto rules = std::make_unique<TOwnerList<TReportRule>>();
            runRulesReadOnly_ = ReadAllRules(*rules);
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
    k4::UpdateGroupResults(data_.cdsHealthCheck, "TestGroup", "TestResult", FCheckGroupResults);
}

void Dashboard::UpdateGroupResults()
{
    UpdateCheckGroupResults();
    k4::UpdateGroupResults(data_.cdsLogging, "Group", "Result", FLogGroupResults);
}

} // namespace k4
