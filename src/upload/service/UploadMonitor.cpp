#include "upload/service/UploadMonitor.h"

#include "framework/QTXXmlUtils.h"
#include "model/K4ClientConfiguration.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "upload/ServiceToken.h"
#include "upload/service/K4ClientWorker.h"
#include "upload/service/K4Security.h"
#include "upload/service/UploadCause.h"

#include <filesystem>
#include <mutex>

namespace k4 {

struct ForegroundUpload::Shared {
    std::atomic<bool> finished{false};
    std::atomic<int64_t> sent{0};
    std::mutex mutex; // guards what follows
    int failures = 0;
    std::string lastCause;

    void Failed(const std::exception& cause)
    {
        std::string text = PlainUploadCause(cause);
        const std::lock_guard lock(mutex);
        ++failures;
        lastCause = std::move(text);
    }
    std::pair<int, std::string> Failures()
    {
        const std::lock_guard lock(mutex);
        return {failures, lastCause};
    }
};

bool IUploadProgress::Pause(std::chrono::milliseconds interval)
{
    platform::Clock().Sleep(interval);
    return true;
}

namespace {

constexpr std::chrono::milliseconds PollInterval{100};

// The four texts the messages show, kept apart from the job that the worker
// frees when it ends.
struct UploadTexts {
    std::string fileName, targetURL, friendlyFileName, practiceCode;
};

// "10 seconds", "5 minutes 10 seconds": the milliseconds of the messages in
// words a person reads at a glance.
std::string PlainDuration(int64_t milliseconds)
{
    const int64_t seconds = (milliseconds + 500) / 1000;
    if (seconds == 0)
        return "less than a second";
    const auto count = [](int64_t n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); };
    const int64_t minutes = seconds / 60;
    if (minutes == 0)
        return count(seconds, "second");
    return count(minutes, "minute") + (seconds % 60 == 0 ? "" : " " + count(seconds % 60, "second"));
}

// The first line as the messages have always read, then the same in plain words.
std::string TitleLines(const std::string& title, const std::string& plain)
{
    return title + "\r\n" + plain + "\r\n\r\n";
}

std::string RunningQuestion(int64_t limit, const UploadTexts& t)
{
    return TitleLines(Format("File upload running for %s milliseconds", {std::to_string(limit)}),
                      "Running for " + PlainDuration(limit) + " so far; Yes waits " + PlainDuration(FurtherPromptMs) +
                          " more, No stops it.") +
           Format("Filename:         %s\r\nURL:              %s\r\n"
                  "FriendlyFileName: %s\r\nPractice code:    %s\r\n\r\nDo you want to continue upload?",
                  {t.fileName, t.targetURL, t.friendlyFileName, t.practiceCode});
}

std::string CompletedMessage(const UploadTexts& t)
{
    return Format("File upload completed\r\n\r\nFilename:         %s\r\nURL:              %s\r\n"
                  "FriendlyFileName: %s\r\nPractice code:    %s",
                  {t.fileName, t.targetURL, t.friendlyFileName, t.practiceCode});
}

// The last cause of failure on a line of its own, after the message's texts.
std::string CauseLine(const std::string& cause)
{
    return cause.empty() ? "" : "\r\nLast failure:     " + cause;
}

// "timed out" or "cancelled", after the limit or the counted waiting.
std::string StoppedMessage(const char* how, int64_t milliseconds, const UploadTexts& t, const std::string& cause)
{
    return TitleLines(Format("File upload %s after %s milliseconds", {how, std::to_string(milliseconds)}),
                      "Stopped at your request after " + PlainDuration(milliseconds) + ".") +
           Format("Filename:         %s\r\nURL:              %s\r\nFriendlyFileName: %s\r\nPractice code:    %s",
                  {t.fileName, t.targetURL, t.friendlyFileName, t.practiceCode}) +
           CauseLine(cause);
}

int64_t FileBytes(const std::string& path)
{
    std::error_code unknownSize; // only the progress shown would miss it
    const auto size = std::filesystem::file_size(platform::ResolvePath(path), unknownSize);
    return unknownSize ? 0 : static_cast<int64_t>(size);
}

void RemoveIfPresent(const std::string& path)
{
    if (!path.empty() && platform::FileExists(path))
        platform::DeleteFile(path);
}

std::unique_ptr<TK4ClientJob> BuildJob(const std::string& fileId, const UploadRequest& request, std::string token)
{
    auto job = std::make_unique<TK4ClientJob>();
    job->fileId = fileId;
    job->created = platform::Now();
    job->startByte = 0;
    job->blockSize = K4BlockSize();
    job->token = std::move(token);
    job->fileName = platform::ExtractFileName(request.File);
    job->filePath = request.File.substr(0, request.File.size() - job->fileName.size());
    job->friendlyFileName = platform::ExtractFileName(request.FriendlyName);
    job->targetURL = request.TargetURL;
    job->targetKey = request.TargetKey;
    job->practiceCode = request.PracticeCode;
    return job;
}

} // namespace

ForegroundUpload::ForegroundUpload(IPrompt& prompt, ServiceFactory connect, IUploadProgress* progress)
    : prompt_(prompt), connect_(std::move(connect)), progress_(progress)
{
}

ForegroundUpload::~ForegroundUpload()
{
    for (const Started& worker : workers_) {
        if (worker.control->Running()) {
            worker.control->Terminate();
            worker.control->WaitUntilEnded(std::chrono::hours(24));
        }
        RemoveIfPresent(worker.leftCopy);
    }
}

bool ForegroundUpload::UploadFinished() const
{
    return current_ && current_->finished;
}

UploadOutcome ForegroundUpload::UploadFileAndWait(const UploadRequest& request)
{
    const std::string fileId = NewGuidText();
    const std::string keyFile = FindKeyFile(request.TargetKey);
    // Read before the copy is made, so that a missing token leaves nothing behind.
    std::string token = ReadServiceToken();
    const std::string queuedCopy = FormatPath("%s\\%s", {K4QueueFolder(), fileId});
    CoK4Security::Create()->PrepareUploadFile(request.File, queuedCopy, keyFile);

    auto job = BuildJob(fileId, request, std::move(token));
    const UploadTexts texts{job->fileName, job->targetURL, job->friendlyFileName, job->practiceCode};
    const int64_t total = FileBytes(queuedCopy);

    auto shared = std::make_shared<Shared>();
    auto worker = std::make_unique<TK4ClientWorker>(std::move(job), connect_);
    worker->OnJobFinished = [shared](TK4ClientWorker&, TK4ClientJob&) { shared->finished = true; };
    worker->OnBlockEnd = [shared](TK4ClientWorker&, TK4ClientJob& sending) { shared->sent = sending.startByte; };
    worker->OnAttemptFailed = [shared](const std::exception& cause) { shared->Failed(cause); };
    current_ = shared;
    const std::shared_ptr<WorkerControl> control = worker->Control();
    std::erase_if(workers_, [](const Started& earlier) {
        if (earlier.control->Running())
            return false;
        RemoveIfPresent(earlier.leftCopy);
        return true;
    });
    workers_.push_back({control, {}});
    TK4ClientWorker::Resume(std::move(worker));

    if (progress_)
        progress_->UploadStarted(texts.fileName, texts.targetURL, FileBytes(request.File), total);
    int64_t limit = FirstPromptMs;
    int64_t elapsed = 0;
    int failuresShown = 0;
    bool cancelled = false;
    while (!shared->finished) {
        if (!Pause()) {
            cancelled = true;
            break;
        }
        elapsed += PollInterval.count();
        if (progress_)
            progress_->UploadProgress(std::min<int64_t>(shared->sent, total), total);
        ShowAttempts(*shared, failuresShown);
        if (elapsed >= limit) {
            if (!prompt_.Confirm(RunningQuestion(limit, texts)))
                break;
            limit += FurtherPromptMs;
        }
    }
    if (progress_)
        progress_->UploadStopped();
    if (!cancelled && elapsed < limit) {
        prompt_.Inform(CompletedMessage(texts));
        return UploadOutcome::Completed;
    }
    if (control->Running())
        control->Terminate();
    LeaveBehind(control, queuedCopy);
    const std::string cause = shared->Failures().second;
    if (cancelled) {
        prompt_.ReportError(StoppedMessage("cancelled", elapsed, texts, cause));
        return UploadOutcome::Cancelled;
    }
    prompt_.ReportError(StoppedMessage("timed out", limit, texts, cause));
    return UploadOutcome::TimedOut;
}

bool ForegroundUpload::Pause()
{
    if (progress_)
        return progress_->Pause(PollInterval);
    platform::Clock().Sleep(PollInterval);
    return true;
}

void ForegroundUpload::ShowAttempts(Shared& shared, int& shown)
{
    const auto [failures, cause] = shared.Failures();
    if (failures == shown)
        return;
    shown = failures;
    if (progress_)
        progress_->UploadAttemptFailed(failures, cause);
}

// The copy goes now when the worker has ended, else once it has: a worker
// still sending may hold it open.
void ForegroundUpload::LeaveBehind(const std::shared_ptr<WorkerControl>& control, const std::string& queuedCopy)
{
    if (!control->Running()) {
        RemoveIfPresent(queuedCopy);
        return;
    }
    for (Started& worker : workers_)
        if (worker.control == control)
            worker.leftCopy = queuedCopy;
}

} // namespace k4
