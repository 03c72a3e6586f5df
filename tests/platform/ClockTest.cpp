#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace k4::platform {
namespace {

TDateTime LocalSecond(std::time_t seconds)
{
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec);
}

TEST(ClockTest, SystemClockIsLocalTime)
{
    const TDateTime before = LocalSecond(std::time(nullptr));
    const TDateTime now = Now();
    const TDateTime after = LocalSecond(std::time(nullptr) + 1);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

class FixedClock : public IClock {
public:
    TDateTime Now() override { return 44000.5; }
    void Sleep(std::chrono::milliseconds duration) override { slept += duration; }
    std::chrono::milliseconds slept{0};
};

TEST(ClockTest, ReplacedClockAnswersUntilRestored)
{
    FixedClock fixed;
    SetClock(&fixed);
    EXPECT_EQ(Now(), 44000.5);
    Clock().Sleep(std::chrono::hours(24));
    SetClock(nullptr);
    EXPECT_EQ(fixed.slept, std::chrono::hours(24));
    EXPECT_NE(Now(), 44000.5);
}

} // namespace
} // namespace k4::platform
