#pragma once
// A time limit on the whole process, for command-line tools that a scheduler
// or a monitoring system runs: whatever the process is blocked on (a file on a
// hung network share, a pipe nobody writes, a lock), it ends on time.
#include <chrono>
#include <memory>
#include <string>

namespace k4::platform {

// From construction on, a thread of its own waits for the limit; when it
// passes before Disarm, the last words go to the standard output and the
// process ends at once with the exit code, without unwinding or running exit
// handlers (a blocked thread could never be joined). Disarm before writing
// the process's own output, so that the two never mix.
class ProcessDeadline {
public:
    ProcessDeadline(std::chrono::milliseconds limit, std::string lastWords, int exitCode);
    ~ProcessDeadline(); // disarms
    ProcessDeadline(const ProcessDeadline&) = delete;
    ProcessDeadline& operator=(const ProcessDeadline&) = delete;

    // Once this returns, the deadline can no longer end the process.
    void Disarm();

private:
    struct State;
    std::unique_ptr<State> state_; // the waiting thread's too; it is joined first
};

} // namespace k4::platform
