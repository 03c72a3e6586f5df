#pragma once
// The dashboard without its window: the fields the main window keeps, the check
// run in its fixed order, and the group results the group rows draw from.
#include "checks/PracticeStatus.h"
#include "events/ReportRule.h"
#include "framework/QTXCollections.h"
#include "model/SystemFacts.h"
#include "model/dmK4Support.h"
#include "upload/Tasks.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace k4 {

// The data sets of the data module that a step of the check run fills.
enum class DataSetId { HealthCheck, Events, Tasks, Logging };

// What the check run tells the window. k4check passes one that shows nothing.
class ICheckRunView {
public:
    virtual ~ICheckRunView() = default;
    // Around a step that fills the data set; finished also when it failed.
    virtual void StepStarted(DataSetId dataSet) = 0;
    virtual void StepFinished(DataSetId dataSet) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void ShowPracticeStatus(const PaneText& practice, const PaneText& clinical) = 0;
    virtual void ShowSystemInfo(const std::string& user, const std::string& computer, const std::string& os) = 0;
    // Sets the level box and the switch, then attaches the change handlers;
    // filters the components grid to TestGroup "Components".
    virtual void ShowLoggingSettings(int level, bool appSpecific) = 0;
    // After the Events step: why the user may read the rules but not change
    // them, or empty when they may.
    virtual void ShowRulesReadOnly(const std::string& reason) = 0;
};

class NullCheckRunView : public ICheckRunView {
public:
    void StepStarted(DataSetId) override {}
    void StepFinished(DataSetId) override {}
    void SetCaption(const std::string&) override {}
    void ShowPracticeStatus(const PaneText&, const PaneText&) override {}
    void ShowSystemInfo(const std::string&, const std::string&, const std::string&) override {}
    void ShowLoggingSettings(int, bool) override {}
    void ShowRulesReadOnly(const std::string&) override {}
};

// A step that fills a data set and could not finish: its data set then ends
// with a Problem row that says what failed, why and what to do.
struct StepFailure {
    DataSetId DataSet;
    std::string ErrorClass;
    std::string Message;
};

struct DashboardSettings {
    std::string ChecksFile; // K4Support.INI beside the program, or k4check's --checks
};

// K4Support.INI in the folder of the running program.
std::string DefaultChecksFile();

class Dashboard;

// One step of the check run. With a data set that it fills: the view hears
// StepStarted, the data set is frozen around the operation alone (its views
// hear one DataChanged after it), then the view hears StepFinished. The data
// set's thaw and StepFinished happen also when the operation fails.
struct CheckStep {
    std::optional<DataSetId> Fills;
    std::function<void(Dashboard&, ICheckRunView&)> Operation;
};

DataSet& DataSetOf(TdataK4Support& data, DataSetId dataSet);

class Dashboard {
public:
    Dashboard(TdataK4Support& data, DashboardSettings settings);
    // With another list of steps (tests).
    Dashboard(TdataK4Support& data, DashboardSettings settings, std::vector<CheckStep> steps);

    // The steps of the check run, in their fixed order.
    static std::vector<CheckStep> StandardSteps();

    // The check run: every step in its fixed order. A step that fills a data
    // set and fails leaves its rows so far and a Problem row (StepFailures()
    // lists it) and the run goes on. Any other step's error ends the run: those
    // steps come first, so that the data sets then keep the previous run's rows.
    void RunChecks(ICheckRunView& view);
    // The fill steps of the last run that failed, in run order.
    const std::vector<StepFailure>& StepFailures() const { return failures_; }

    // Recomputes FCheckGroupResults from cdsHealthCheck.
    void UpdateCheckGroupResults();
    // Both group indexes, for rows added after their fill.
    void UpdateGroupResults();

    int CheckGroupResult(std::string_view group) { return GroupResult(FCheckGroupResults, group); }
    int LogGroupResult(std::string_view group) { return GroupResult(FLogGroupResults, group); }

    TdataK4Support& Data() { return data_; }
    // Which practice and system the last run looked at.
    SystemFacts& Facts() { return facts_; }
    const DashboardSettings& Settings() const { return settings_; }
    // The jobs abandoned from the Tasks page, shown so until the snapshot agrees.
    AbandonedTasks& Abandoned() { return abandoned_; }

    // The report event rules of the running check run, for its key rows and its
    // Events page: read and parsed once, under one take of the rules' lock, so
    // that both pages show the same document.
    const TOwnerList<TReportRule>& RunRules();
    // Why the running check run's rules may be read but not changed; empty
    // when they may be, or have not been read.
    const std::string& RunRulesReadOnly() const { return runRulesReadOnly_; }

    TVariantIndex FCheckGroupResults;
    TVariantIndex FLogGroupResults;

private:
    TdataK4Support& data_;
    SystemFacts facts_;
    DashboardSettings settings_;
    std::vector<CheckStep> steps_;
    std::vector<StepFailure> failures_;
    AbandonedTasks abandoned_;
    std::unique_ptr<TOwnerList<TReportRule>> runRules_; // while a run has read them
    std::exception_ptr runRulesError_;                  // while a run could not read them
    std::string runRulesReadOnly_;
};

} // namespace k4
