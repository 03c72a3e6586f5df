#pragma once
// The dashboard without its window: the fields the main window keeps, the check
// run in its fixed order, and the group results the group rows draw from.
#include "checks/PracticeStatus.h"
#include "model/SystemFacts.h"
#include "model/dmK4Support.h"
#include "framework/QTXCollections.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace k4 {

// Grids frozen around a step, and the summary views of the Problems page.
enum class TGrid { AppSpecificLogging, LogFiles, HealthCheck, Events, Tasks };
enum class TSummary { Configuration, Events, Tasks, Logging };

// What the check run tells the window. k4check passes one that shows nothing.
class ICheckRunView {
public:
    virtual ~ICheckRunView() = default;
    virtual void Freeze(TGrid grid) = 0;
    virtual void Thaw(TGrid grid) = 0;
    // Removes every condition of the summary's filter and adds "result > 0".
    virtual void ResetSummaryFilter(TSummary summary) = 0;
    virtual void ExpandGroups(TGrid grid) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void ShowPracticeStatus(const TStatusPane& practice, const TStatusPane& clinical) = 0;
    virtual void ShowSystemInfo(const std::string& user, const std::string& computer,
                                const std::string& os) = 0;
    // Sets the level box and the switch, then attaches the change handlers;
    // filters the components grid to TestGroup "Components".
    virtual void ShowLoggingSettings(int level, bool appSpecific) = 0;
};

class NullCheckRunView : public ICheckRunView {
public:
    void Freeze(TGrid) override {}
    void Thaw(TGrid) override {}
    void ResetSummaryFilter(TSummary) override {}
    void ExpandGroups(TGrid) override {}
    void SetCaption(const std::string&) override {}
    void ShowPracticeStatus(const TStatusPane&, const TStatusPane&) override {}
    void ShowSystemInfo(const std::string&, const std::string&, const std::string&) override {}
    void ShowLoggingSettings(int, bool) override {}
};

struct TDashboardSettings {
    std::string ChecksFile; // K4Support.INI beside the program, or k4check's --checks
};

// K4Support.INI in the folder of the running program.
std::string DefaultChecksFile();

class TDashboard;

// One step of the check run. With a grid: the grid is frozen, then its data
// set around the operation alone (its views hear one DataChanged after it);
// then the summary's filter is reset and the groups of Expand are opened, and
// the grid is thawed. Both thaws happen also when the operation fails.
struct TCheckStep {
    std::optional<TGrid> Grid;
    std::function<void(TDashboard&, ICheckRunView&)> Operation;
    std::optional<TSummary> Summary;
    std::optional<TGrid> Expand;
};

// The data set a grid shows.
TDataSet& GridDataSet(TdataK4Support& data, TGrid grid);

class TDashboard : public TSystemFacts {
public:
    TDashboard(TdataK4Support& data, TDashboardSettings settings);
    // With another list of steps (tests).
    TDashboard(TdataK4Support& data, TDashboardSettings settings, std::vector<TCheckStep> steps);

    // The steps of the check run, in their fixed order.
    static std::vector<TCheckStep> StandardSteps();

    // The check run: every step in its fixed order. An error ends the run with
    // the frozen grid thawed; later data sets keep their rows.
    void RunChecks(ICheckRunView& view);

    // Recomputes FCheckGroupResults from cdsHealthCheck.
    void UpdateCheckGroupResults();

    int CheckGroupResult(std::string_view group) { return GroupResult(FCheckGroupResults, group); }
    int LogGroupResult(std::string_view group) { return GroupResult(FLogGroupResults, group); }

    TdataK4Support& Data() { return data_; }
    const TDashboardSettings& Settings() const { return settings_; }

    TVariantIndex FCheckGroupResults;
    TVariantIndex FLogGroupResults;

private:
    TdataK4Support& data_;
    TDashboardSettings settings_;
    std::vector<TCheckStep> steps_;
};

} // namespace k4
