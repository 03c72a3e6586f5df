#include "platform/ProgramRun.h"

#include "platform/Exceptions.h"
#include "platform/StartProgram_win.h"

namespace k4::platform {

namespace {

// A job that ends every process in it when its last handle closes.
HANDLE NewJob()
{
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

} // namespace

std::optional<int> RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                     int timeoutMs)
{
    // Started suspended and put into a job before it runs, so that every
    // program it starts is in the job too and ends with it.
    const Handle job(NewJob());
    PROCESS_INFORMATION started{};
    const std::string failure = StartProgram(program, arguments, CREATE_SUSPENDED, started);
    if (!failure.empty())
        throw EFOpenError("Cannot start \"" + program + "\". " + failure);
    const Handle process(started.hProcess), thread(started.hThread);
    if (!job.Get() || !::AssignProcessToJobObject(job.Get(), process.Get())) {
        const std::string reason = LastErrorText();
        ::TerminateProcess(process.Get(), 1);
        throw EFOpenError("Cannot start \"" + program + "\". " + reason);
    }
    ::ResumeThread(thread.Get());
    if (::WaitForSingleObject(process.Get(), static_cast<DWORD>(timeoutMs < 0 ? 0 : timeoutMs)) != WAIT_OBJECT_0) {
        ::TerminateJobObject(job.Get(), 1); // the whole tree
        ::WaitForSingleObject(process.Get(), INFINITE);
        return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.Get(), &code);
    return static_cast<int>(code);
}

} // namespace k4::platform
