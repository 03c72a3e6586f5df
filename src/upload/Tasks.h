#pragma once
// The Tasks page's operations: the assessed rows of the upload queue in
// cdsTasks, and abandoning the job of the current row.
#include "framework/Prompt.h"
#include "model/DataSet.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace k4 {

class TK4ClientJob;

// The jobs abandoned while the window is open, as index.xml holds them after
// the abandonment, until the practice client's snapshot shows them completed
// too: until then the snapshot still holds them open.
class AbandonedTasks {
public:
    AbandonedTasks();
    ~AbandonedTasks();
    AbandonedTasks(const AbandonedTasks&) = delete;
    AbandonedTasks& operator=(const AbandonedTasks&) = delete;

    void Add(std::unique_ptr<TK4ClientJob> job);
    // The abandoned job to show instead of the snapshot's, or nullptr; a job
    // the snapshot shows completed is forgotten.
    const TK4ClientJob* Instead(const TK4ClientJob& snapshotJob);

private:
    std::map<std::string, std::unique_ptr<TK4ClientJob>, std::less<>> jobs_; // by fileId
};

// Empties cdsTasks and fills it from the queue snapshot, one assessed row per
// job (the data set's usual insert, so the last job comes first); a job
// abandoned but still open in the snapshot as index.xml holds it, saying so.
// A snapshot that does not parse gives one Problem row saying why; an error of
// the store or of a job's values ends it before any row is added.
void LoadTasks(DataSet& cdsTasks, AbandonedTasks& abandoned);
// The same when nothing was abandoned (k4check, benchmarks).
void LoadTasks(DataSet& cdsTasks);

// Whether a process whose executable name is processName (or, unless
// exactNameOnly, begins with it) runs; the installation checks answer it.
using ProcessCheck = std::function<bool(std::string_view processName, bool exactNameOnly)>;

// Abandons the job of cdsTasks's current row after the user confirms, unless
// the row is completed or the K4 client runs: its queued copy goes, its source
// too when the job asks for that, index.xml marks it completed, and the rows
// are loaded again, that job as the index now holds it (and kept in abandoned
// for later loads). The user is told "Task abandoned", or why not. Returns the
// abandoned job's identifier, empty when nothing was abandoned. An error
// leaves the rows as they were.
std::string AbandonTask(DataSet& cdsTasks, AbandonedTasks& abandoned, IPrompt& prompt,
                        const ProcessCheck& isProcessRunning);

} // namespace k4
