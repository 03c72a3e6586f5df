#pragma once
// The three buttons of a Tasks page row. Each acts on the current row of
// cdsTasks and asks the user through the prompt interface; the page supplies
// the details window.
#include "framework/Prompt.h"
#include "model/DataSet.h"
#include "upload/Tasks.h"

namespace k4 {

enum TaskButton : int { TaskViewButton, TaskAbandonButton, TaskDeleteButton };

class ITaskActionsHost {
public:
    virtual ~ITaskActionsHost() = default;
    virtual void ShowTaskDetails() = 0;
};

class TaskActions {
public:
    // isProcessRunning: whether the K4 client runs, which forbids abandoning;
    // abandoned: the check run's memory of the jobs abandoned.
    TaskActions(DataSet& tasks, AbandonedTasks& abandoned, IPrompt& prompt, ITaskActionsHost& host,
                ProcessCheck isProcessRunning);

    // Any other index does nothing. Errors pass to the caller's error report.
    void TaskRowButtonClicked(int button);

private:
    void Abandon();

    DataSet& tasks_;
    AbandonedTasks& abandoned_;
    IPrompt& prompt_;
    ITaskActionsHost& host_;
    ProcessCheck isProcessRunning_;
};

} // namespace k4
