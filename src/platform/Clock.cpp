/*
 * Supplies the process-wide clock: SystemClock by default, which reads wall time into a local
 * TDateTime with milliseconds, or whatever SetClock installs instead.
 */
#include "platform/Clock.h"

#include "platform/ProcessWide.h"
#include "platform/SystemPrimitives.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace k4::platform {

namespace {

class SystemClock : public IClock {
public:
    TDateTime Now() override
    {
        using namespace std::chrono;
        const auto since1970 = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        // The whole seconds go to the local calendar; the remainder of since1970 becomes the
        // milliseconds.
        const std::tm local = LocalTime(static_cast<std::time_t>(since1970 / 1000));
        return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                              std::min(local.tm_sec, 59), // a leap second
                              static_cast<int>(since1970 % 1000));
    }

    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

ProcessWide<IClock, SystemClock> current;

} // namespace

IClock& Clock()
{
    // Every caller shares the one ProcessWide holder.
    return current.Get();
}

void SetClock(IClock* clock)
{
    current.Set(clock);
}

} // namespace k4::platform
