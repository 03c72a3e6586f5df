#pragma once
// The upload worker: a thread that sends one job's queued copy to the K4
// service block by block, posts it, removes the queued copy (and the source
// when the job asks), retrying every failed call by a fixed policy.
#include "framework/QTXLogging.h"
#include "platform/Exceptions.h"
#include "upload/K4ClientJob.h"
#include "upload/service/ImportedService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace k4 {

class TK4ClientWorker;
using TK4ClientWorkerEvent = std::function<void(TK4ClientWorker& worker, TK4ClientJob& job)>;

// What the creator keeps of a worker once it runs: the worker destroys itself
// when its body returns, its control lives on with whoever holds it.
class WorkerControl {
public:
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Running() const;
    // Waits (in real time) for the body to return; false when it still runs.
    bool WaitUntilEnded(std::chrono::milliseconds limit);

private:
    friend class TK4ClientWorker;
    void Started();
    void Ended();

    std::atomic<bool> terminated_{false};
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool running_ = false;
};

class TK4ClientWorker {
public:
    // Created suspended, owning the job. The service is made in the worker's
    // thread from the job's targetURL.
    explicit TK4ClientWorker(std::unique_ptr<TK4ClientJob> job, ServiceFactory connect = ConnectService);

    // Called in the worker's thread; a handler must not throw.
    TK4ClientWorkerEvent OnUploadStart, OnUploadEnd, OnBlockStart, OnBlockEnd, OnPostStart, OnPostEnd, OnJobFinished;
    // Every failed attempt, before its retry wait, and the error that ends the
    // worker; in the worker's thread, must not throw.
    std::function<void(const std::exception& cause)> OnAttemptFailed;
    // Where the retry and wake-up lines go; the system's log unless replaced.
    std::function<void(const std::string& text, LogLevel level)> Log = [](const std::string& text, LogLevel level) {
        k4::Log(text, level);
    };

    std::shared_ptr<WorkerControl> Control() const { return control_; }
    void Terminate() { control_->Terminate(); }
    bool Terminated() const { return control_->Terminated(); }

    // Starts the thread body; from then on the worker belongs to its thread.
    static void Resume(std::unique_ptr<TK4ClientWorker> worker);

    // The wait of the retry policies: long waits sleep in 5-second slices so
    // that a termination request is honoured within 5 seconds.
    void WaitSeconds(int seconds);

private:
    void Execute();
    void UploadBlocks();
    // One attempt at the current block, a failure answered by its policy;
    // remoteErrors counts remote errors since the last success.
    void SendBlock(const std::string& buffer, int& remoteErrors);
    void PostUpload();
    void PostOnce(bool& posted, int& remoteErrors);
    void FinishJob();
    void Fire(const TK4ClientWorkerEvent& event);
    void FireFailed(const std::exception& cause);
    void LogPolicy(const Exception& e, const std::string& policy);
    // Remote errors wait the counter squared in seconds, and 24 hours from the
    // 18th in a row on.
    void RetryRemote(const Exception& e, int& counter);

    std::unique_ptr<TK4ClientJob> job_;
    ServiceFactory connect_;
    std::unique_ptr<IOrvane_K4_Service> service_;
    std::shared_ptr<WorkerControl> control_ = std::make_shared<WorkerControl>();
};

} // namespace k4
