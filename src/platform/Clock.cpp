#include "platform/Clock.h"

#include "platform/ProcessWide.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace k4::platform {

namespace {

class SystemClock : public IClock {
public:
    TDateTime Now() override
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::tm local{};
        ::localtime_r(&now.tv_sec, &local);
        return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                              local.tm_min, std::min(local.tm_sec, 59), // a leap second
                              static_cast<int>(now.tv_nsec / 1000000));
    }

    void Sleep(std::chrono::milliseconds duration) override
    {
        std::this_thread::sleep_for(duration);
    }
};

ProcessWide<IClock, SystemClock> current;

} // namespace

IClock& Clock()
{
    return current.Get();
}

void SetClock(IClock* clock) { current.Set(clock); }

} // namespace k4::platform
