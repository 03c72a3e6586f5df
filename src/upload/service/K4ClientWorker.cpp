#include "upload/service/K4ClientWorker.h"

#include "framework/QTXExceptions.h"
#include "model/K4ClientConfiguration.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/OnExit.h"
#include "platform/Paths.h"
#include "platform/ReadableFile.h"
#include "upload/UploadExceptions.h"
#include "upload/service/ROExceptions.h"

#include <limits>
#include <optional>
#include <thread>

namespace k4 {

namespace {

constexpr int OneHour = 3600;
constexpr int OneDay = 86400;
constexpr int RemoteRetriesBeforeADay = 16;

// The queued copy, open for reading for the whole block phase.
class QueuedCopy {
public:
    explicit QueuedCopy(const std::string& path) : path_(path), file_(Opened(path)) {}

    int64_t Size() const
    {
        std::string reason;
        const int64_t size = file_.Size(reason);
        return size >= 0 ? size : Fail(reason);
    }

    // Up to size bytes from offset; the buffer takes the length actually read.
    void ReadAt(int64_t offset, int32_t size, std::string& buffer) const
    {
        buffer.resize(static_cast<std::size_t>(size));
        std::string reason;
        const int64_t got = file_.ReadAt(offset, buffer.data(), buffer.size(), reason);
        buffer.resize(static_cast<std::size_t>(got >= 0 ? got : Fail(reason)));
    }

private:
    static platform::ReadableFile Opened(const std::string& path)
    {
        std::string reason;
        std::optional<platform::ReadableFile> file = platform::ReadableFile::Open(path, reason);
        if (!file)
            throw EFOpenError(Format("Cannot open file \"%s\". %s", {path, reason}));
        return std::move(*file);
    }

    [[noreturn]] int64_t Fail(const std::string& reason) const
    {
        throw EInOutError(Format("Cannot read file \"%s\". %s", {path_, reason}));
    }

    std::string path_;
    platform::ReadableFile file_;
};

std::string QueuedCopyPath(const TK4ClientJob& job)
{
    return FormatPath("%s\\%s", {K4QueueFolder(), job.fileId});
}

std::string BlockFailureText(const TK4ClientJob& job)
{
    const int64_t end = static_cast<int64_t>(job.startByte) + job.blockSize;
    return Format("Failure sending file: %s block: %s-%s to URL:%s",
                  {job.fileId, std::to_string(job.startByte), std::to_string(end), job.targetURL});
}

void DeleteOrFail(const std::string& path)
{
    if (!platform::DeleteFile(path))
        throw EInOutError(Format("Cannot delete file \"%s\"", {path}));
}

} // namespace

bool WorkerControl::Running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

bool WorkerControl::WaitUntilEnded(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, limit, [this] { return !running_; });
}

void WorkerControl::Started()
{
    std::lock_guard lock(mutex_);
    running_ = true;
}

void WorkerControl::Ended()
{
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    ended_.notify_all();
}

TK4ClientWorker::TK4ClientWorker(std::unique_ptr<TK4ClientJob> job, ServiceFactory connect)
    : job_(std::move(job)), connect_(std::move(connect))
{
}

void TK4ClientWorker::Resume(std::unique_ptr<TK4ClientWorker> worker)
{
    std::shared_ptr<WorkerControl> control = worker->control_;
    control->Started();
    try {
        std::thread([worker = std::move(worker), control]() mutable {
            worker->Execute();
            worker.reset(); // the job, the service and its connection go with the worker
            control->Ended();
        }).detach();
    } catch (...) {
        control->Ended(); // no thread: nothing will ever run
        throw;
    }
}

void TK4ClientWorker::Execute()
{
    try {
        service_ = connect_(job_->targetURL);
        // A call under way when the worker is stopped is not waited out.
        service_->AbandonWhen([control = control_] { return control->Terminated(); });
        OnExit release([this] { service_.reset(); });
        UploadBlocks();
        PostUpload();
        FinishJob();
    } catch (const std::exception& e) {
        FireFailed(e);
        try {
            HandleException(this, &e, LogLevel::Error);
        } catch (...) {
            // The log itself failed: on this thread there is no one left to tell.
        }
    }
}

void TK4ClientWorker::Fire(const TK4ClientWorkerEvent& event)
{
    if (event)
        event(*this, *job_);
}

void TK4ClientWorker::FireFailed(const std::exception& cause)
{
    if (OnAttemptFailed)
        OnAttemptFailed(cause);
}

void TK4ClientWorker::UploadBlocks()
{
    if (Terminated())
        return;
    Fire(OnUploadStart);
    OnExit uploadEnd([this] { Fire(OnUploadEnd); });
    if (job_->blockSize <= 0)
        throw EQTXException(Format("Job %s: invalid block size %d", {job_->fileId, job_->blockSize}));
    const QueuedCopy file(QueuedCopyPath(*job_));
    int remoteErrors = 0;
    std::string buffer; // one buffer serves every block
    for (;;) {
        const int64_t size = file.Size();
        if (job_->startByte >= size || Terminated())
            break;
        // startByte is 32-bit: a file that it cannot address to the end is refused.
        if (size > std::numeric_limits<int32_t>::max() - static_cast<int64_t>(job_->blockSize))
            throw EQTXException(Format("Job %s: the file is too large to upload", {job_->fileId}));
        file.ReadAt(job_->startByte, job_->blockSize, buffer);
        Fire(OnBlockStart);
        OnExit blockEnd([this] { Fire(OnBlockEnd); });
        SendBlock(buffer, remoteErrors);
    }
}

void TK4ClientWorker::SendBlock(const std::string& buffer, int& remoteErrors)
{
    try {
        Result_SendFileBlock result{};
        std::string errMsg;
        service_->SendFileBlock(job_->token, job_->fileId, job_->startByte, job_->blockSize, buffer, result, errMsg);
        switch (result) {
        case Result_SendFileBlock::res_sfbSuccess:
            remoteErrors = 0;
            job_->lastSuccess = platform::Now();
            job_->startByte += job_->blockSize;
            return;
        case Result_SendFileBlock::res_sfbFailure:
            throw EK4Failure_SendFileBlock(BlockFailureText(*job_));
        case Result_SendFileBlock::res_sfbInvalidBlock:
            throw EK4InvalidBlock(BlockFailureText(*job_));
        }
        throw EQTXUnexpectedState();
    } catch (const EK4InvalidBlock& e) {
        LogPolicy(e, "Restart upload");
        job_->startByte = 0;
    } catch (const EK4Failure_SendFileBlock& e) {
        LogPolicy(e, "Wait 24 hours and retry");
        WaitSeconds(OneDay);
    } catch (const EROInvalidStream& e) {
        LogPolicy(e, "Wait 1 hour and retry");
        WaitSeconds(OneHour);
    } catch (const EROException& e) {
        RetryRemote(e, remoteErrors);
    }
}

void TK4ClientWorker::PostUpload()
{
    if (Terminated())
        return;
    Fire(OnPostStart);
    OnExit postEnd([this] { Fire(OnPostEnd); });
    int remoteErrors = 0;
    bool posted = false;
    // A success ends the loop even when termination was asked during the call.
    while (!posted) {
        PostOnce(posted, remoteErrors);
        if (Terminated())
            break;
    }
}

void TK4ClientWorker::PostOnce(bool& posted, int& remoteErrors)
{
    try {
        Result_PostFile result{};
        std::string errMsg;
        service_->PostFile(job_->token, job_->fileId, job_->practiceCode, job_->friendlyFileName, job_->created, result,
                           errMsg);
        switch (result) {
        case Result_PostFile::res_pfSuccess:
            remoteErrors = 0;
            job_->lastSuccess = platform::Now();
            posted = true;
            return;
        case Result_PostFile::res_pfFailure:
            throw EK4Failure_PostFile(Format("Failure posting file: %s to URL:%s", {job_->fileId, job_->targetURL}));
        }
        throw EQTXUnexpectedState();
    } catch (const EK4Failure_PostFile& e) {
        LogPolicy(e, "Wait 1 hour and retry");
        WaitSeconds(OneHour);
    } catch (const EROInvalidStream& e) {
        LogPolicy(e, "Wait 1 hour and retry");
        WaitSeconds(OneHour);
    } catch (const EROException& e) {
        RetryRemote(e, remoteErrors);
    }
}

void TK4ClientWorker::FinishJob()
{
    if (Terminated())
        return;
    DeleteOrFail(QueuedCopyPath(*job_));
    if (job_->deleteFileOnCompletion) {
        const std::string source = FormatPath("%s\\%s", {job_->filePath, job_->fileName});
        if (platform::FileExists(source))
            DeleteOrFail(source);
    }
    Fire(OnJobFinished);
}

void TK4ClientWorker::LogPolicy(const Exception& e, const std::string& policy)
{
    FireFailed(e);
    Log(Format("Job %s: %s: %s (%s)", {job_->fileId, e.ClassName(), e.Message(), policy}), LogLevel::Warning);
}

void TK4ClientWorker::RetryRemote(const Exception& e, int& counter)
{
    if (counter > RemoteRetriesBeforeADay) {
        LogPolicy(e, "Wait 24 hours and retry");
        WaitSeconds(OneDay);
        return;
    }
    FireFailed(e);
    const int seconds = counter * counter;
    Log(Format("Job %s: %s: %s (Wait %ss and retry)",
               {job_->fileId, e.ClassName(), e.Message(), std::to_string(seconds)}),
        LogLevel::Warning);
    ++counter;
    WaitSeconds(seconds);
}

void TK4ClientWorker::WaitSeconds(int seconds)
{
    if (seconds <= 5) {
        platform::Clock().Sleep(std::chrono::seconds(seconds));
        return;
    }
    for (int slice = 0; !Terminated() && slice < seconds / 5.0; ++slice) {
        platform::Clock().Sleep(std::chrono::seconds(5));
        if (Terminated())
            Log("Terminated set so waking up K4ClientWorker thread", LogLevel::Debug);
    }
}

} // namespace k4
