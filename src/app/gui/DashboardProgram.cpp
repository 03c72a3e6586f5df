#include "app/gui/DashboardProgram.h"

#include "app/gui/fK4Support2.h"
#include "events/gui/EventDetailsWindow.h"
#include "upload/gui/TaskDetailsWindow.h"

namespace k4::gui {

DashboardProgram::DashboardProgram(IPrompt& prompt, DashboardSettings settings,
                                   std::optional<std::vector<CheckStep>> steps)
{
    frmK4Support2_ = std::make_unique<TfrmK4Support2>(prompt);
    eventDetails_ = new EventDetailsWindow(frmK4Support2_.get());
    dataK4Support_ = std::make_unique<TdataK4Support>();
    taskDetails_ = new TaskDetailsWindow(frmK4Support2_.get());

    dashboard_ = steps ? std::make_unique<Dashboard>(*dataK4Support_, std::move(settings), std::move(*steps))
                       : std::make_unique<Dashboard>(*dataK4Support_, std::move(settings));
    eventDetails_->Bind(dataK4Support_->cdsEvents);
    taskDetails_->Bind(dataK4Support_->cdsTasks);
    frmK4Support2_->Bind(*dashboard_, *eventDetails_, *taskDetails_);
}

DashboardProgram::~DashboardProgram()
{
    frmK4Support2_.reset();
}

} // namespace k4::gui
