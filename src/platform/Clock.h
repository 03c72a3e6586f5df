#pragma once
#include "platform/DateTime.h"

#include <chrono>

namespace k4::platform {

// The clock and the sleep of the process; tests replace them so that long waits
// take no time.
class IClock {
public:
    virtual ~IClock() = default;
    virtual TDateTime Now() = 0; // local time
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

IClock& Clock();
// Replaces the process clock; nullptr restores the system clock. Not owned.
void SetClock(IClock* clock);

inline TDateTime Now()
{
    return Clock().Now();
}

} // namespace k4::platform
