#pragma once
// The Tasks page: the upload jobs' grid, whose row buttons act through
// TaskActions inside the error report's guard.
#include "upload/TaskActions.h"
#include "widgets/GridPage.h"

#include <memory>

namespace k4::gui {

class TaskDetailsWindow;

class TasksPage : public GridPage, private ITaskActionsHost {
    Q_OBJECT
public:
    explicit TasksPage(QWidget* parent);
    ~TasksPage() override;

    // prompt: the row buttons' questions, notices and error reports;
    // isProcessRunning: whether the K4 client runs, which forbids abandoning;
    // abandoned: the check run's memory of the jobs abandoned.
    void Bind(DataSet& tasks, AbandonedTasks& abandoned, TaskDetailsWindow& details, IPrompt& prompt,
              ProcessCheck isProcessRunning);
    // What the grid says when it has no rows.
    void ExplainEmpty();
    void TaskRowButtonClicked(int button);

private:
    void ShowTaskDetails() override;

    TaskDetailsWindow* details_ = nullptr;
    IPrompt* prompt_ = nullptr;
    std::unique_ptr<TaskActions> actions_;
};

} // namespace k4::gui
