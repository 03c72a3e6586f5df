/*
 * Checks that Now() gives local wall-clock time and that a test clock can replace it until it goes
 * out of scope.
 */
#include "platform/Clock.h"

#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace k4::platform {
namespace {

// Builds the TDateTime of a whole local second from localtime's calendar fields.
TDateTime LocalSecond(std::time_t seconds)
{
    const std::tm local = *std::localtime(&seconds);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec);
}

TEST(ClockTest, SystemClockIsLocalTime)
{
    // The same clock as Now(): time() may lag it by a tick.
    const auto second = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    // before is rounded down to its second and after is one second beyond, so a Now() with
    // fractions of a second falls between them.
    const TDateTime before = LocalSecond(second());
    const TDateTime now = Now();
    const TDateTime after = LocalSecond(second() + 1);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(ClockTest, ReplacedClockAnswersUntilRestored)
{
    {
        test::FixedClock fixed(44000.5);
        EXPECT_EQ(Now(), 44000.5);
        // The fixed clock records the sleep and moves on by it: 24 hours add 1.0 day, from 44000.5
        // to 44001.5.
        Clock().Sleep(std::chrono::hours(24));
        EXPECT_EQ(fixed.Slept, std::chrono::hours(24));
        EXPECT_EQ(Now(), 44001.5);
    }
    // Once fixed is destroyed the real clock answers again, and its day count is well past the
    // fixed 44001.5.
    EXPECT_GT(Now(), 45000.0);
}

} // namespace
} // namespace k4::platform
