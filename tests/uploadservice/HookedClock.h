#pragma once
#include "TestDoubles.h"

#include <functional>

namespace k4::test {

// The fixed clock that lets a test act after every sleep: stop a worker in the
// middle of a wait, or give another thread real time to run.
class HookedClock : public FixedClock {
public:
    void Sleep(std::chrono::milliseconds duration) override
    {
        FixedClock::Sleep(duration);
        if (AfterSleep)
            AfterSleep(duration);
    }
    std::function<void(std::chrono::milliseconds slept)> AfterSleep;
};

} // namespace k4::test
