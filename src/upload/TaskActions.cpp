/*
 * Routes a Tasks row's button to the host's details window, to AbandonTask, or to a notice that
 * deleting is not implemented.
 */
#include "upload/TaskActions.h"

namespace k4 {

TaskActions::TaskActions(DataSet& tasks, AbandonedTasks& abandoned, IPrompt& prompt, ITaskActionsHost& host,
                         ProcessCheck isProcessRunning)
    : tasks_(tasks), abandoned_(abandoned), prompt_(prompt), host_(host), isProcessRunning_(std::move(isProcessRunning))
{
}

void TaskActions::TaskRowButtonClicked(int button)
{
    switch (button) {
    case TaskViewButton:
        return host_.ShowTaskDetails();
    case TaskAbandonButton:
        return Abandon();
    case TaskDeleteButton:
        return prompt_.Inform("Delete task : Not implemented");
    default:
        return;
    }
}

// The abandoned job's row stays the current one, showing its new state.
void TaskActions::Abandon()
{
    const std::string fileId = AbandonTask(tasks_, abandoned_, prompt_, isProcessRunning_);
    // AbandonTask refills cdsTasks and returns an empty identifier when nothing was abandoned,
    // which skips this search; the loop does not stop at a match, so of rows sharing a FILEID the
    // last becomes current.
    for (int row = 0; !fileId.empty() && row < tasks_.RecordCount(); ++row)
        if (tasks_.UncutText(row, tasks_.FieldIndex("FILEID")) == fileId)
            tasks_.SetCurrentRow(row);
}

} // namespace k4
