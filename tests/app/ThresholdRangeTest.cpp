/*
 * Exercises ParseThresholdRange and Thresholds through their results alone. Each text is parsed,
 * its kept Text is compared to the input, and sample values are checked for alerting or staying
 * quiet. Bad texts are checked by their exact error messages, and a pair of ranges is checked for
 * the state it gives a value.
 */
#include "app/ThresholdRange.h"

#include <gtest/gtest.h>

#include <vector>

namespace k4 {
namespace {

TEST(ThresholdRange, AlertsAsTheRangeSyntaxSays)
{
    struct Case {
        const char* Text;
        std::vector<double> Alerting;
        std::vector<double> Quiet;
    };
    // Read from the cases: a bare N alerts outside 0..N, "N:" alerts below N, "~:N" alerts above
    // N, and "N:M" alerts outside N..M with both ends quiet. A leading "@" turns this round, and
    // "~:" never alerts.
    const Case cases[] = {
        {"10", {-1, 10.5, 11, 1000}, {0, 5, 10}},
        {"0", {1, -1}, {0}},
        {"10:", {9, 9.99, -5}, {10, 11, 1e9}},
        {"~:10", {10.5, 11}, {-1e9, 0, 10}},
        {"10:20", {9, 21}, {10, 15, 20}},
        {"@10:20", {10, 15, 20}, {9, 21}},
        {"@0", {0}, {1}},
        {"-5:-1", {0, -6}, {-5, -1}},
        {"1.5:2.5", {1, 3}, {1.5, 2.5}},
        {"~:", {}, {-1e9, 0, 1e9}},
    };
    for (const Case& c : cases) {
        const ParsedRange parsed = ParseThresholdRange(c.Text);
        ASSERT_TRUE(parsed.Range) << c.Text << ": " << parsed.Error;
        EXPECT_EQ(parsed.Range->Text, c.Text);
        for (const double value : c.Alerting)
            EXPECT_TRUE(parsed.Range->Alerts(value)) << c.Text << " at " << value;
        for (const double value : c.Quiet)
            EXPECT_FALSE(parsed.Range->Alerts(value)) << c.Text << " at " << value;
    }
}

TEST(ThresholdRange, ABadRangeSaysWhy)
{
    const std::string syntax = "' (use N, N:, ~:N, N:M or @N:M, e.g. 10 or 10:20)";
    for (const char* text : {"", "@", "ten", "10:x", ":10", "~", "10:20:30", "1e999", "nan", "10 ", "@@1"})
        EXPECT_EQ(ParseThresholdRange(text).Error, "not a range: '" + std::string(text) + syntax) << text;
    EXPECT_EQ(ParseThresholdRange("20:10").Error, "not a range: '20:10' (its start is above its end)");
    EXPECT_FALSE(ParseThresholdRange("20:10").Range);
    // The range is repeated in the performance data, which must fit whole.
    const std::string longest = "@" + std::string(59, '0') + "1:99"; // 64 characters
    EXPECT_TRUE(ParseThresholdRange(longest).Range);
    EXPECT_EQ(ParseThresholdRange(longest + "9").Error,
              "not a range: '" + longest.substr(0, 64) + "…' (longer than 64 characters)");
}

TEST(Thresholds, CriticalBeforeWarningAndNoneGivenIsOk)
{
    // At 3 only the first range, "0" (quiet at 0 alone), alerts and the state is 1; at 6 both
    // alert and the result is 2.
    const Thresholds both{ParseThresholdRange("0").Range, ParseThresholdRange("5").Range};
    EXPECT_EQ(both.State(0), 0);
    EXPECT_EQ(both.State(3), 1);
    EXPECT_EQ(both.State(6), 2);
    EXPECT_EQ(Thresholds{}.State(100), 0);
}

} // namespace
} // namespace k4
