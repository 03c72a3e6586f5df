/*
 * Holds the process-wide desktop opener, which defaults to SystemDesktop, and one failure handler
 * guarded by a mutex.
 */
#include "platform/Desktop.h"

#include "platform/ProcessWide.h"
#include "platform/SystemDesktop.h"

#include <mutex>

namespace k4::platform {

namespace {

ProcessWide<IDesktop, SystemDesktop> current;
std::mutex failureMutex;
OpenFailureHandler failureHandler;

} // namespace

IDesktop& Desktop()
{
    return current.Get();
}

void SetDesktop(IDesktop* desktop)
{
    current.Set(desktop);
}

void SetOpenFailureHandler(OpenFailureHandler handler)
{
    const std::lock_guard lock(failureMutex);
    failureHandler = std::move(handler);
}

void ReportOpenFailure(const std::string& text)
{
    const std::lock_guard lock(failureMutex);
    // The lock stays held during the call, so a handler that sets or reports failures itself would
    // deadlock.
    if (failureHandler)
        failureHandler(text);
}

} // namespace k4::platform
