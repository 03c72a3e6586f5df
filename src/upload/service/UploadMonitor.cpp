#include "upload/service/UploadMonitor.h"

#include "framework/QTXXmlUtils.h"
#include "model/K4ClientConfiguration.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "upload/ServiceToken.h"
#include "upload/service/K4ClientWorker.h"
#include "upload/service/K4Security.h"

#include <filesystem>

namespace k4 {

struct ForegroundUpload::Shared {
    std::atomic<bool> finished{false};
    std::atomic<int64_t> sent{0};
};

namespace {

constexpr std::chrono::milliseconds PollInterval{100};

// The four texts the messages show, kept apart from the job that the worker
// frees when it ends.
struct UploadTexts {
    std::string fileName, targetURL, friendlyFileName, practiceCode;
};

std::string RunningQuestion(int64_t limit, const UploadTexts& t)
{
    return Format("File upload running for %s milliseconds\r\n\r\nFilename:         %s\r\nURL:              %s\r\n"
                  "FriendlyFileName: %s\r\nPractice code:    %s\r\n\r\nDo you want to continue upload?",
                  {std::to_string(limit), t.fileName, t.targetURL, t.friendlyFileName, t.practiceCode});
}

std::string CompletedMessage(const UploadTexts& t)
{
    return Format("File upload completed\r\n\r\nFilename:         %s\r\nURL:              %s\r\n"
                  "FriendlyFileName: %s\r\nPractice code:    %s",
                  {t.fileName, t.targetURL, t.friendlyFileName, t.practiceCode});
}

std::string TimedOutMessage(int64_t limit, const UploadTexts& t)
{
    return Format("File upload timed out after %s milliseconds\r\n\r\nFilename:         %s\r\nURL:              %s\r\n"
                  "FriendlyFileName: %s\r\nPractice code:    %s",
                  {std::to_string(limit), t.fileName, t.targetURL, t.friendlyFileName, t.practiceCode});
}

std::unique_ptr<TK4ClientJob> BuildJob(const std::string& fileId, const std::string& practiceCode,
                                       const std::string& fileToSend, const std::string& friendlyName,
                                       const std::string& targetKey, const std::string& targetURL, std::string token)
{
    auto job = std::make_unique<TK4ClientJob>();
    job->fileId = fileId;
    job->created = platform::Now();
    job->startByte = 0;
    job->blockSize = K4BlockSize();
    job->token = std::move(token);
    job->fileName = platform::ExtractFileName(fileToSend);
    job->filePath = fileToSend.substr(0, fileToSend.size() - job->fileName.size());
    job->friendlyFileName = platform::ExtractFileName(friendlyName);
    job->targetURL = targetURL;
    job->targetKey = targetKey;
    job->practiceCode = practiceCode;
    return job;
}

} // namespace

ForegroundUpload::ForegroundUpload(IPrompt& prompt, ServiceFactory connect, IUploadProgress* progress)
    : prompt_(prompt), connect_(std::move(connect)), progress_(progress)
{
}

ForegroundUpload::~ForegroundUpload()
{
    for (const std::shared_ptr<WorkerControl>& worker : workers_) {
        if (worker->Running()) {
            worker->Terminate();
            worker->WaitUntilEnded(std::chrono::hours(24));
        }
    }
}

bool ForegroundUpload::UploadFinished() const
{
    return current_ && current_->finished;
}

UploadOutcome ForegroundUpload::UploadFileAndWait(const std::string& practiceCode, const std::string& fileToSend,
                                                  const std::string& friendlyName, const std::string& targetKey,
                                                  const std::string& targetURL)
{
    const std::string fileId = NewGuidText();
    const std::string keyFile = FindKeyFile(targetKey);
    // Read before the copy is made, so that a missing token leaves nothing behind.
    std::string token = ReadServiceToken();
    const std::string queuedCopy = FormatPath("%s\\%s", {K4QueueFolder(), fileId});
    CoK4Security::Create()->PrepareUploadFile(fileToSend, queuedCopy, keyFile);

    auto job = BuildJob(fileId, practiceCode, fileToSend, friendlyName, targetKey, targetURL, std::move(token));
    const UploadTexts texts{job->fileName, job->targetURL, job->friendlyFileName, job->practiceCode};
    std::error_code unknownSize; // only the progress shown would miss it
    const int64_t total =
        static_cast<int64_t>(std::filesystem::file_size(platform::ResolvePath(queuedCopy), unknownSize));

    auto shared = std::make_shared<Shared>();
    auto worker = std::make_unique<TK4ClientWorker>(std::move(job), connect_);
    worker->OnJobFinished = [shared](TK4ClientWorker&, TK4ClientJob&) { shared->finished = true; };
    worker->OnBlockEnd = [shared](TK4ClientWorker&, TK4ClientJob& job) { shared->sent = job.startByte; };
    current_ = shared;
    const std::shared_ptr<WorkerControl> control = worker->Control();
    std::erase_if(workers_, [](const auto& earlier) { return !earlier->Running(); });
    workers_.push_back(control);
    TK4ClientWorker::Resume(std::move(worker));

    if (progress_)
        progress_->UploadStarted(texts.fileName, texts.targetURL, total);
    int64_t limit = FirstPromptMs;
    int64_t elapsed = 0;
    while (!shared->finished) {
        platform::Clock().Sleep(PollInterval);
        elapsed += PollInterval.count();
        if (progress_)
            progress_->UploadProgress(std::min<int64_t>(shared->sent, total), total);
        if (elapsed >= limit) {
            if (!prompt_.Confirm(RunningQuestion(limit, texts)))
                break;
            limit += FurtherPromptMs;
        }
    }
    if (progress_)
        progress_->UploadStopped();
    if (elapsed < limit) {
        prompt_.Inform(CompletedMessage(texts));
        return UploadOutcome::Completed;
    }
    if (control->Running())
        control->Terminate();
    prompt_.Inform(TimedOutMessage(limit, texts));
    return UploadOutcome::TimedOut;
}

} // namespace k4
