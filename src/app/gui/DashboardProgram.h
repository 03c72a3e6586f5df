#pragma once
// The program's windows and data module, created in their start-up order: the
// main window, the event details window, the data module, the task details
// window. The main window is bound to the data module before it is shown.
#include "app/Dashboard.h"
#include "framework/Prompt.h"

#include <memory>
#include <optional>
#include <vector>

namespace k4::gui {

class EventDetailsWindow;
class TfrmK4Support2;
class TaskDetailsWindow;

class DashboardProgram {
public:
    // steps: the check run's steps; the standard ones when not given (tests
    // pass their own).
    DashboardProgram(IPrompt& prompt, DashboardSettings settings,
                     std::optional<std::vector<CheckStep>> steps = std::nullopt);
    ~DashboardProgram();
    DashboardProgram(const DashboardProgram&) = delete;
    DashboardProgram& operator=(const DashboardProgram&) = delete;

    TfrmK4Support2& MainWindow() const { return *frmK4Support2_; }
    EventDetailsWindow& EventDetails() const { return *eventDetails_; }
    TaskDetailsWindow& TaskDetails() const { return *taskDetails_; }
    TdataK4Support& Data() const { return *dataK4Support_; }

private:
    // Declared so that the windows go before the data they observe.
    std::unique_ptr<TdataK4Support> dataK4Support_;
    std::unique_ptr<Dashboard> dashboard_;
    std::unique_ptr<TfrmK4Support2> frmK4Support2_;
    EventDetailsWindow* eventDetails_ = nullptr; // owned by the main window
    TaskDetailsWindow* taskDetails_ = nullptr;   // owned by the main window
};

} // namespace k4::gui
