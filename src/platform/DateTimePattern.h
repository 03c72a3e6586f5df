#pragma once
// Delphi date-time patterns, read once into tokens that both the writer and the
// reader of date texts walk, so that the two always agree on a pattern.
#include "platform/DateTime.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace k4::platform {

enum class DateField {
    Literal,
    Day,          // d, dd
    WeekdayShort, // ddd
    WeekdayLong,  // dddd
    Month,        // m, mm
    MonthShort,   // mmm
    MonthLong,    // mmmm
    Year2,        // yy
    Year4,        // yyyy
    Hour,         // h, hh (12-hour when the pattern has an am/pm token)
    Minute,       // n, nn, or m, mm right after an hour
    Second,       // s, ss
    Milli,        // z, zzz
    AmPm,         // ampm, am/pm, a/p
};

// Texts are views into the pattern (or static), which must outlive the tokens.
struct DateToken {
    DateField field = DateField::Literal;
    int width = 0;         // digits written for numbers: 1 means no leading zero
    std::string_view text; // the literal, or the morning text of an am/pm token
    std::string_view pm;   // the afternoon text of an am/pm token
};

struct DatePattern {
    std::vector<DateToken> tokens;
    bool twelveHour = false;

    bool Has(DateField field) const;
};

DatePattern ParseDatePattern(std::string_view pattern);

std::string FormatWithPattern(const DatePattern& pattern, const DateTimeParts& parts, int weekday);

// Fields read from a text; absent ones stay empty.
struct ScannedDate {
    std::optional<int> year, month, day, hour, minute, second, milli;
    int yearDigits = 0;
    std::optional<bool> pm;
};

// Reads the text from pos on against the pattern, advancing pos. False when the
// text does not follow the pattern.
bool ScanWithPattern(std::string_view text, std::size_t& pos, const DatePattern& pattern, ScannedDate& fields);

} // namespace k4::platform
