/*
 * Converts between the TDateTime day count and calendar fields, and writes and reads texts through
 * the date patterns of DateTimePattern. Encoding counts days from 1970 with the civil-calendar
 * routine and shifts them by 25569 to the 1899 origin. It then adds the time fraction, or
 * subtracts it before the origin; decoding splits a value into day and milliseconds the same way
 * and reverses the steps. Parsing scans the short date and an optional long time into one
 * ScannedDate, checks it, widens a two-digit year against the clock's current year and encodes it.
 */
#include "platform/DateTime.h"

#include "platform/Clock.h"
#include "platform/DateTimePattern.h"
#include "platform/Exceptions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

namespace k4 {

namespace {

// A fill reads many thousand dates in the same two formats: each format is
// parsed once per thread. The tokens point into the map's own copy of it.
const platform::DatePattern& ParsedPattern(const std::string& format)
{
    thread_local std::unordered_map<std::string, platform::DatePattern> parsed;
    // try_emplace inserts a default pattern first so that the parse can read the key held by the
    // map; unordered_map keeps element references across rehashing, so the returned reference
    // stays valid for the thread.
    const auto [entry, added] = parsed.try_emplace(format);
    if (added) {
        try {
            entry->second = platform::ParseDatePattern(entry->first);
        } catch (...) {
            // A format that fails to parse leaves no empty entry behind, so the next call parses
            // it again and throws again.
            parsed.erase(entry);
            throw;
        }
    }
    return entry->second;
}

using platform::DatePattern;
using platform::ScannedDate;

constexpr int64_t kMsPerDay = 86400000;
// Days from 1 January 1970 back to the day count's origin, 30 December 1899.
constexpr int64_t kUnixToDelphi = 25569;
// The day counts of 1 January 0001 and of the day after 31 December 9999.
constexpr double kFirstDay = -693593;
constexpr double kEndDay = 2958466;

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int millisecond)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && millisecond >= 0 &&
           millisecond < 1000;
}

// Civil calendar <-> day number (H. Hinnant's algorithms), counted from 1970.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Years start in March here, so January and February belong to the year before, and the leap
    // day ends each counted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 shifts the count so that 1 January 1970 is day 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

struct SplitValue {
    int64_t day; // the calendar day, counted from the origin
    int64_t ms;  // the time of day in milliseconds
};

// Before the origin the whole part is the day and the fraction, taken without
// its sign, the time of day: -1.25 is 29 December 1899, 6:00.
SplitValue Split(TDateTime value)
{
    // The open bound kFirstDay - 1 admits the first day's times, which run from -693593 down
    // towards -693594; NaN fails both comparisons and is refused as well.
    if (!(value > kFirstDay - 1 && value < kEndDay)) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", value);
        throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
    }
    const double whole = std::trunc(value);
    SplitValue split{static_cast<int64_t>(whole),
                     std::llround(std::fabs(value - whole) * static_cast<double>(kMsPerDay))};
    // Rounding can reach a whole day: 0.999999999 gives 86400000 ms, which becomes the next day at
    // 0 ms.
    if (split.ms >= kMsPerDay) {
        split.ms -= kMsPerDay;
        ++split.day;
    }
    return split;
}

int Weekday(int64_t day)
{
    // The origin was a Saturday; 0 is Sunday.
    return static_cast<int>(((day + 6) % 7 + 7) % 7);
}

[[noreturn]] void NotADateTime(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid date and time");
}

int CurrentYear()
{
    return DecodeDateTime(platform::Now()).Year;
}

// Two-digit years fall within 50 years either side of the current year.
int WidenYear(int year, int digits)
{
    if (digits > 2)
        return year;
    const int base = CurrentYear() - 50;
    year += base / 100 * 100;
    // Example: with a base of 1974, 30 first becomes 1930, which lies below the base, so it
    // becomes 2030; 80 stays 1980.
    return year < base ? year + 100 : year;
}

std::optional<int> Hour24(const ScannedDate& f)
{
    const int hour = f.hour.value_or(0);
    if (!f.pm)
        return hour;
    if (hour > 12)
        return std::nullopt;
    // With a marker, 12 am gives 0 and 12 pm gives 12, and other hours add 12 after pm; hours
    // above 12 are refused.
    return hour % 12 + (*f.pm ? 12 : 0);
}

bool SkipBlanks(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    return pos > start;
}

TDateTime ToDateTime(std::string_view text, const ScannedDate& f)
{
    const auto hour = Hour24(f);
    // Year, month and day must all be scanned; missing time fields default to 0.
    if (!f.year || !f.month || !f.day || !hour)
        NotADateTime(text);
    const int year = WidenYear(*f.year, f.yearDigits);
    if (!IsValidDate(year, *f.month, *f.day) ||
        !IsValidTime(*hour, f.minute.value_or(0), f.second.value_or(0), f.milli.value_or(0)))
        NotADateTime(text);
    return EncodeDateTime(year, *f.month, *f.day, *hour, f.minute.value_or(0), f.second.value_or(0),
                          f.milli.value_or(0));
}

} // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    if (!IsValidDate(year, month, day))
        throw EConvertError("Invalid argument to date encode");
    if (!IsValidTime(hour, minute, second, millisecond))
        throw EConvertError("Invalid argument to time encode");
    const int64_t days = DaysFromCivil(year, month, day) + kUnixToDelphi;
    // Example: 6:00 is 21600000 ms, a fraction of 0.25.
    const int64_t ms = ((hour * 60 + minute) * 60 + second) * 1000 + millisecond;
    const double time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
    // Before the origin the fraction is subtracted, mirroring Split: day -1 at 6:00 is -1.25.
    return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

DateTimeParts DecodeDateTime(TDateTime value)
{
    const SplitValue split = Split(value);
    DateTimeParts parts{};
    CivilFromDays(split.day - kUnixToDelphi, parts.Year, parts.Month, parts.Day);
    parts.Millisecond = static_cast<int>(split.ms % 1000);
    parts.Second = static_cast<int>(split.ms / 1000 % 60);
    parts.Minute = static_cast<int>(split.ms / 60000 % 60);
    parts.Hour = static_cast<int>(split.ms / 3600000);
    return parts;
}

std::string FormatDateTime(std::string_view pattern, TDateTime value)
{
    return platform::FormatWithPattern(platform::ParseDatePattern(pattern), DecodeDateTime(value),
                                       Weekday(Split(value).day));
}

std::string DateTimeToStr(TDateTime value, const FormatSettings& settings)
{
    const DateTimeParts parts = DecodeDateTime(value);
    const int weekday = Weekday(Split(value).day);
    std::string text = platform::FormatWithPattern(ParsedPattern(settings.ShortDateFormat), parts, weekday);
    // The time part appears only when one of its fields is non-zero, which StrToDateTime matches
    // by reading a date alone.
    if (parts.Hour != 0 || parts.Minute != 0 || parts.Second != 0 || parts.Millisecond != 0)
        text += " " + platform::FormatWithPattern(ParsedPattern(settings.LongTimeFormat), parts, weekday);
    return text;
}

std::string DateTimeToStr(TDateTime value)
{
    return DateTimeToStr(value, UserFormatSettings());
}

TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings)
{
    std::size_t pos = 0;
    SkipBlanks(text, pos);
    ScannedDate fields;
    if (!platform::ScanWithPattern(text, pos, ParsedPattern(settings.ShortDateFormat), fields))
        NotADateTime(text);
    const bool blanks = SkipBlanks(text, pos);
    if (pos < text.size()) {
        // A date pattern ending in a space has already taken the separator, so the previous
        // character counts as one.
        const bool separated = blanks || (pos > 0 && text[pos - 1] == ' ');
        if (!separated || !platform::ScanWithPattern(text, pos, ParsedPattern(settings.LongTimeFormat), fields))
            NotADateTime(text);
        SkipBlanks(text, pos);
        // Only blanks may follow the time.
        if (pos < text.size())
            NotADateTime(text);
    }
    return ToDateTime(text, fields);
}

TDateTime StrToDateTime(std::string_view text)
{
    return StrToDateTime(text, UserFormatSettings());
}

} // namespace k4
