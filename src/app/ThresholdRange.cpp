#include "app/ThresholdRange.h"

#include "platform/Convert.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace k4 {

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
// Longer than any number needs; the range is repeated in the performance data,
// which must fit into the plugin output's 8 KB whole.
constexpr std::size_t MaxRangeText = 64;

std::optional<double> Number(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

bool ThresholdRange::Alerts(double value) const
{
    return (value >= Start && value <= End) == Inside;
}

ParsedRange ParseThresholdRange(std::string_view text)
{
    if (text.size() > MaxRangeText)
        return {std::nullopt, "not a range: '" + platform::CutToChars(text, MaxRangeText) + "…' (longer than " +
                                  std::to_string(MaxRangeText) + " characters)"};
    const std::string syntax =
        "not a range: '" + std::string(text) + "' (use N, N:, ~:N, N:M or @N:M, e.g. 10 or 10:20)";
    ThresholdRange range;
    range.Text = text;
    std::string_view rest = text;
    if (rest.starts_with('@')) {
        range.Inside = true;
        rest.remove_prefix(1);
    }
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        const std::optional<double> end = Number(rest);
        if (!end)
            return {std::nullopt, syntax};
        range.End = *end;
    } else {
        const std::string_view start = rest.substr(0, colon);
        const std::string_view end = rest.substr(colon + 1);
        const std::optional<double> startValue = start == "~" ? -Infinity : Number(start);
        const std::optional<double> endValue = end.empty() ? Infinity : Number(end);
        if (!startValue || !endValue)
            return {std::nullopt, syntax};
        range.Start = *startValue;
        range.End = *endValue;
    }
    if (range.Start > range.End)
        return {std::nullopt, "not a range: '" + std::string(text) + "' (its start is above its end)"};
    return {range, ""};
}

int Thresholds::State(double value) const
{
    if (Critical && Critical->Alerts(value))
        return 2;
    if (Warning && Warning->Alerts(value))
        return 1;
    return 0;
}

} // namespace k4
