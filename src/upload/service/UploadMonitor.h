#pragma once
// The foreground upload: one file prepared for its target, uploaded by a
// worker while the caller's thread counts the waiting and asks the user,
// through the prompt interface, whether to keep waiting.
#include "framework/Prompt.h"
#include "model/UploadRequest.h"
#include "upload/service/ImportedService.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace k4 {

class WorkerControl;

// Counted waiting before the first question, and added by each Yes.
inline constexpr int FirstPromptMs = 10000;
inline constexpr int FurtherPromptMs = 300000;

// What a window or a terminal shows while the counted wait runs; called on
// the caller's thread.
class IUploadProgress {
public:
    virtual ~IUploadProgress() = default;
    // totalBytes counts the sealed copy that is sent; fileBytes the file chosen.
    virtual void UploadStarted(const std::string& fileName, const std::string& targetURL, int64_t fileBytes,
                               int64_t totalBytes) = 0;
    // Every 100 ms of counted waiting: the bytes of the queued copy sent so far.
    virtual void UploadProgress(int64_t sentBytes, int64_t totalBytes) = 0;
    // After a failed attempt: how many have failed so far, and the last cause.
    virtual void UploadAttemptFailed(int /*failedAttempts*/, const std::string& /*cause*/) {}
    // One step of the counted wait; false when the user asked to stop. A window
    // keeps its events flowing here; the default sleeps on the clock.
    virtual bool Pause(std::chrono::milliseconds interval);
    virtual void UploadStopped() = 0;
};

// Cancelled: the user stopped the wait before it ran out.
enum class UploadOutcome { Completed, TimedOut, Cancelled };

class ForegroundUpload {
public:
    explicit ForegroundUpload(IPrompt& prompt, ServiceFactory connect = ConnectService,
                              IUploadProgress* progress = nullptr);
    // Asks the workers still running to stop and waits for them to end.
    ~ForegroundUpload();
    ForegroundUpload(const ForegroundUpload&) = delete;
    ForegroundUpload& operator=(const ForegroundUpload&) = delete;

    // Errors before the worker starts (key file, token, preparing the copy)
    // pass to the caller; afterwards the user is told the outcome.
    UploadOutcome UploadFileAndWait(const UploadRequest& request);

    // Set by the current upload's worker when its job has finished.
    bool UploadFinished() const;

private:
    struct Shared; // what the worker's handlers write: per upload, so that a late
                   // worker of an earlier upload cannot touch the current one
    // A worker of this object's uploads that may still run (a stopped one can
    // take a while to notice), with the sealed copy to remove once it has ended
    // when its upload did not complete: that copy is in no index, so nothing
    // else would ever send or delete it.
    struct Started {
        std::shared_ptr<WorkerControl> control;
        std::string leftCopy;
    };
    bool Pause();
    void ShowAttempts(Shared& shared, int& shown);
    void LeaveBehind(const std::shared_ptr<WorkerControl>& control, const std::string& queuedCopy);

    IPrompt& prompt_;
    ServiceFactory connect_;
    IUploadProgress* progress_;
    std::shared_ptr<Shared> current_;
    std::vector<Started> workers_;
};

} // namespace k4
