#include "upload/Tasks.h"

#include "framework/QTMLib.h"
#include "framework/QTXExceptions.h"
#include "framework/QTXXmlUtils.h"
#include "model/K4ClientConfiguration.h"
#include "model/dmK4Support.h"
#include "platform/Clock.h"
#include "platform/Convert.h"
#include "platform/DateTime.h"
#include "platform/FolderSearch.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "upload/K4Queue.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_set>

namespace k4 {

namespace {

constexpr int64_t MinutesWithinReach = 10;

// A finding of the assessment: raises the row's level, adds its line; the
// line that sets the level leads, so that the grid's reason shows it.
class Findings {
public:
    void Add(int level, const std::string& text)
    {
        const bool worse = level > level_;
        level_ = std::max(level_, level);
        if (!text.empty())
            text_.insert(worse ? 0 : text_.size(), text + "\r\n");
    }
    int Level() const { return level_; }
    const std::string& Text() const { return text_; }

private:
    int level_ = rsOK;
    std::string text_;
};

// The queued copy is named by the job's identifier; an identifier that is not
// a plain file name names no copy, so that no job can reach outside the folder.
bool IsPlainName(std::string_view fileId)
{
    return !fileId.empty() && fileId != "." && fileId != ".." && fileId.find_first_of("\\/:") == std::string_view::npos;
}

std::string QueuedCopyPath(const std::string& queueFolder, const std::string& fileId)
{
    // Joined directly: a queue of many thousand jobs names as many copies.
    return queueFolder + platform::NativeSeparator() + fileId;
}

// The queue folder's files, listed once for the whole fill: asking the folder
// per job would cost a scan of it for every missing copy.
class QueuedCopies {
public:
    QueuedCopies() : folder_(K4QueueFolder())
    {
        for (const std::string& name : platform::FileNamesIn(folder_))
            names_.insert(platform::UpperCaseAscii(name));
    }
    const std::string& Folder() const { return folder_; }
    bool Exists(const std::string& fileId) const
    {
        return IsPlainName(fileId) && names_.count(platform::UpperCaseAscii(fileId)) != 0;
    }

private:
    std::string folder_;
    std::unordered_set<std::string> names_;
};

// |now - date| in whole minutes, rounded down, counted in milliseconds so that
// eleven minutes never reads as ten.
bool WithinTenMinutes(TDateTime now, TDateTime date)
{
    const auto milliseconds = std::llround(std::fabs(now - date) * 86400000.0);
    return milliseconds / 60000 <= MinutesWithinReach;
}

struct Assessing {
    TDateTime Now = platform::Now();
    FormatSettings Formats = UserFormatSettings();
    QueuedCopies Copies;
};

Findings Assess(const TK4ClientJob& job, const Assessing& context, bool abandoned)
{
    Findings findings;
    // first, as the cause of the row's state: the snapshot still says open
    if (abandoned)
        findings.Add(rsOK, "Task abandoned at " + DateTimeToStr(job.completed, context.Formats) +
                               ": waiting for the K4 client to update its queue snapshot");
    const bool completed = IsDateSet(job.completed);
    if (!completed && IsDateSet(job.lastSuccess)) {
        findings.Add(WithinTenMinutes(context.Now, job.lastSuccess) ? rsOK : rsWarning,
                     "Task incomplete. Last success " + DateTimeToStr(job.lastSuccess, context.Formats));
    } else if (!completed) {
        // A job without a creation date never started long ago; 1899 would mislead.
        const bool dated = IsDateSet(job.created);
        findings.Add(dated && WithinTenMinutes(context.Now, job.created) ? rsWarning : rsProblem,
                     dated ? "Task not started. Created " + DateTimeToStr(job.created, context.Formats)
                           : std::string("Task not started. Created: no date"));
    }
    if (!completed && !context.Copies.Exists(job.fileId))
        findings.Add(rsProblem, "File not found at " + QueuedCopyPath(context.Copies.Folder(), job.fileId));
    if (job.confirmBeforeUpload)
        findings.Add(rsProblem, "Explicit permission required to send file.");
    return findings;
}

// The job's texts move into the row: the job is read afresh for the next one.
void AddTaskRow(DataSet& tasks, TK4ClientJob& job, const Findings& findings)
{
    using namespace TaskField;
    tasks.Insert();
    tasks.SetField(PROVIDER, std::string("K4"));
    tasks.SetField(FILEID, std::move(job.fileId));
    tasks.SetField(CREATED, job.created);
    tasks.SetField(LASTSUCCESS, job.lastSuccess);
    tasks.SetField(COMPLETED, job.completed);
    tasks.SetField(FILEPATH, std::move(job.filePath));
    tasks.SetField(FILENAME, std::move(job.fileName));
    tasks.SetField(FRIENDLYFILENAME, std::move(job.friendlyFileName));
    tasks.SetField(STARTBYTE, job.startByte);
    tasks.SetField(BLOCKSIZE, job.blockSize);
    tasks.SetField(PROJECT, std::move(job.project));
    tasks.SetField(REPORTNAME, std::move(job.reportName));
    tasks.SetField(TARGETKEY, std::move(job.targetKey));
    tasks.SetField(TARGETURL, std::move(job.targetURL));
    tasks.SetField(PRACTICECODE, std::move(job.practiceCode));
    tasks.SetField(CONFIRMBEFOREUPLOAD, job.confirmBeforeUpload);
    tasks.SetField(DELETEFILEONCOMPLETION, job.deleteFileOnCompletion);
    tasks.SetField(NOTES, std::move(job.notes));
    tasks.SetField(TEXT, findings.Text());
    tasks.SetField(RESULT, int32_t{findings.Level()});
}

void DeleteIfPresent(const std::string& path)
{
    std::string reason;
    if (platform::FileExists(path) && !platform::DeleteFile(path, reason))
        throw EInOutError("Cannot delete file \"" + path + "\". " + reason);
}

// The page's one row when the queue cannot be read: a Problem that says why
// and what to do, so that the Tasks box shows it too.
void AddUnreadableQueueRow(DataSet& tasks, const std::string& message)
{
    tasks.Insert();
    tasks.SetField(TaskField::PROJECT, std::string("indexSnapshot.xml"));
    tasks.SetField(TaskField::REPORTNAME, message);
    tasks.SetField(TaskField::TEXT, "Let the practice client write the queue snapshot again (restart it), or "
                                    "restore indexSnapshot.xml in its store " +
                                        QTMStoreFolder() + "\r\n");
    tasks.SetField(TaskField::RESULT, int32_t{rsProblem});
}

std::string AbandonQuestion(const DataSet& tasks)
{
    return Format("You have requested to abandon an K4 task\r\n\r\n"
                  "FriendlyFileName: %s\r\nURL:              %s\r\nPractice code:    %s\r\n\r\n"
                  "Do you wish to abandon it?",
                  {tasks.AsString(TaskField::FRIENDLYFILENAME), tasks.AsString(TaskField::TARGETURL),
                   tasks.AsString(TaskField::PRACTICECODE)});
}

// The snapshot is the practice client's copy of the index and may lag behind
// it: a job abandoned is shown as the index now holds it.
void LoadTasksWith(DataSet& cdsTasks, AbandonedTasks* abandoned)
{
    cdsTasks.EmptyDataSet();
    // Each job becomes its row as it is read from the parsed index, no list of
    // jobs between them; a job that cannot be read takes the rows before it.
    std::optional<Assessing> context; // once the index is read
    try {
        TK4Queue queue;
        queue.OpenLibrary();
        queue.VisitAllJobs(
            [&](int count) {
                context.emplace();
                cdsTasks.Reserve(count);
            },
            [&](TK4ClientJob& job) {
                const TK4ClientJob* instead = abandoned ? abandoned->Instead(job) : nullptr;
                if (instead)
                    job = *instead;
                const Findings findings = Assess(job, *context, instead != nullptr);
                AddTaskRow(cdsTasks, job, findings);
            });
    } catch (const EXmlParseError& e) {
        cdsTasks.EmptyDataSet();
        AddUnreadableQueueRow(cdsTasks, e.Message());
    } catch (...) {
        cdsTasks.EmptyDataSet();
        throw;
    }
}

} // namespace

AbandonedTasks::AbandonedTasks() = default;
AbandonedTasks::~AbandonedTasks() = default;

void AbandonedTasks::Add(std::unique_ptr<TK4ClientJob> job)
{
    std::string fileId = job->fileId;
    jobs_.insert_or_assign(std::move(fileId), std::move(job));
}

const TK4ClientJob* AbandonedTasks::Instead(const TK4ClientJob& snapshotJob)
{
    const auto found = jobs_.find(snapshotJob.fileId);
    if (found == jobs_.end())
        return nullptr;
    if (IsDateSet(snapshotJob.completed)) {
        jobs_.erase(found);
        return nullptr;
    }
    return found->second.get();
}

void LoadTasks(DataSet& cdsTasks, AbandonedTasks& abandoned)
{
    LoadTasksWith(cdsTasks, &abandoned);
}

void LoadTasks(DataSet& cdsTasks)
{
    LoadTasksWith(cdsTasks, nullptr);
}

std::string AbandonTask(DataSet& cdsTasks, AbandonedTasks& abandoned, IPrompt& prompt,
                        const ProcessCheck& isProcessRunning)
{
    if (cdsTasks.CurrentRow() < 0)
        return {};
    if (IsDateSet(cdsTasks.AsDateTime("COMPLETED"))) {
        prompt.Notify("Task not abandoned: it is already completed");
        return {};
    }
    if (isProcessRunning("K4Client", false)) {
        prompt.Inform("K4 Client is running\r\n\r\nK4 Client must be stopped in order to update the queue"
                      "\r\n\r\nPlease stop K4 and retry");
        return {};
    }
    if (!prompt.Confirm(AbandonQuestion(cdsTasks)))
        return {};
    std::string fileId = cdsTasks.AsString(TaskField::FILEID);
    // Named as the user saw the row.
    const std::string named =
        cdsTasks.AsString(TaskField::FRIENDLYFILENAME) + " (" + cdsTasks.AsString(TaskField::PRACTICECODE) + ")";
    {
        TK4Queue queue(false);
        const std::unique_ptr<TK4ClientJob> job = queue.GetJob(fileId);
        if (IsPlainName(job->fileId))
            DeleteIfPresent(QueuedCopyPath(K4QueueFolder(), job->fileId));
        if (job->deleteFileOnCompletion)
            DeleteIfPresent(FormatPath("%s\\%s", {job->filePath, job->fileName}));
        queue.MarkCompleted(fileId);
        abandoned.Add(queue.GetJob(fileId));
    }
    LoadTasks(cdsTasks, abandoned);
    prompt.Notify("Task abandoned: " + named);
    return fileId;
}

} // namespace k4
