#include "upload/gui/TasksPage.h"

#include "upload/gui/TaskDetailsWindow.h"
#include "upload/gui/TasksGridLayout.h"
#include "widgets/ErrorReport.h"

#include <QTreeView>

namespace k4::gui {

TasksPage::TasksPage(QWidget* parent) : GridPage(parent, "grdTasks", "tvTasks", "edtFilterTasks") {}

TasksPage::~TasksPage() = default;

void TasksPage::Bind(DataSet& tasks, AbandonedTasks& abandoned, TaskDetailsWindow& details, IPrompt& prompt,
                     ProcessCheck isProcessRunning)
{
    details_ = &details;
    prompt_ = &prompt;
    GridPage::Bind(tasks, TasksGridLayout(), [this](int button) { TaskRowButtonClicked(button); });
    ITaskActionsHost& host = *this;
    actions_ = std::make_unique<TaskActions>(tasks, abandoned, prompt, host, std::move(isProcessRunning));
}

void TasksPage::ExplainEmpty()
{
    SetStoreEmptyText("There are no upload tasks");
}

void TasksPage::TaskRowButtonClicked(int button)
{
    RunGuarded(View(), *prompt_, [this, button] { actions_->TaskRowButtonClicked(button); });
}

void TasksPage::ShowTaskDetails()
{
    details_->ShowDetails();
}

} // namespace k4::gui
