#pragma once
// A threshold in the range syntax of monitoring plugins: "10" (alert outside
// 0..10), "10:" (below 10), "~:10" (above 10), "10:20" (outside 10..20),
// "@10:20" (inside 10..20, ends included).
#include <optional>
#include <string>
#include <string_view>

namespace k4 {

struct ThresholdRange {
    double Start = 0;
    double End = 0;
    bool Inside = false; // '@': alert inside the range, not outside
    std::string Text;    // as given, for the performance data

    bool Alerts(double value) const;
};

// The range, or what is wrong with the text in Error.
struct ParsedRange {
    std::optional<ThresholdRange> Range;
    std::string Error;
};
ParsedRange ParseThresholdRange(std::string_view text);

// A warning and a critical range on one count; none given: no say in the state.
struct Thresholds {
    std::optional<ThresholdRange> Warning;
    std::optional<ThresholdRange> Critical;
    // 0 OK, 1 WARNING, 2 CRITICAL for the value.
    int State(double value) const;
};

} // namespace k4
