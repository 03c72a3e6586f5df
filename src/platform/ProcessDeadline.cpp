#include "platform/ProcessDeadline.h"

#include "platform/StandardOutput.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace k4::platform {

struct ProcessDeadline::State {
    std::mutex mutex;
    std::condition_variable disarmed;
    bool armed = true;
    std::thread waiter;
};

ProcessDeadline::ProcessDeadline(std::chrono::milliseconds limit, std::string lastWords, int exitCode)
    : state_(std::make_unique<State>())
{
    const auto until = std::chrono::steady_clock::now() + limit;
    state_->waiter = std::thread([state = state_.get(), until, lastWords = std::move(lastWords), exitCode] {
        std::unique_lock lock(state->mutex);
        if (state->disarmed.wait_until(lock, until, [state] { return !state->armed; }))
            return;
        // Still holding the lock: a Disarm from now on waits for the end.
        WriteStandardOutput(lastWords); // nobody to tell when it fails: the exit code still says it
        std::_Exit(exitCode);
    });
}

ProcessDeadline::~ProcessDeadline()
{
    Disarm();
    state_->waiter.join();
}

void ProcessDeadline::Disarm()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->armed = false;
    }
    state_->disarmed.notify_all();
}

} // namespace k4::platform
