#pragma once
// TDateTime: days since 30 December 1899 as a double, local time; the fraction
// is the time of day. 0 stands for "no date" throughout the system.
#include <string>
#include <string_view>

namespace k4 {

using TDateTime = double;

inline bool IsDateSet(TDateTime value)
{
    return value != 0;
}

struct FormatSettings {
    std::string ShortDateFormat; // Delphi notation, e.g. "dd/mm/yyyy"
    std::string LongTimeFormat;  // Delphi notation, e.g. "hh:nn:ss"
};

// The user's formats: the environment variables ShortDateFormat and
// LongTimeFormat when set, otherwise the locale's (LC_TIME) turned into Delphi
// notation, with two-digit years widened to four.
FormatSettings UserFormatSettings();

// The Delphi formats for a locale's strftime date and time formats (D_FMT,
// T_FMT). Years are widened to four digits; a date format without day, month
// and year gives "mm/dd/yyyy", a time format without hours and minutes gives
// "hh:nn:ss", and seconds are added after the minutes where they are missing,
// so that every written text reads back to the same second.
FormatSettings FormatSettingsFromStrftime(std::string_view dateFormat, std::string_view timeFormat);

TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0);
struct DateTimeParts {
    int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
DateTimeParts DecodeDateTime(TDateTime value);

// Short date, a space and long time; the time is left out at exactly midnight.
std::string DateTimeToStr(TDateTime value, const FormatSettings& settings);
std::string DateTimeToStr(TDateTime value); // with UserFormatSettings()

// Reads what DateTimeToStr writes (date alone, or date and time). Raises
// EConvertError "'%s' is not a valid date and time".
TDateTime StrToDateTime(std::string_view text, const FormatSettings& settings);
TDateTime StrToDateTime(std::string_view text);

// Formats with a Delphi date-time pattern (d dd ddd dddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz am/pm, quoted text, "/" and ":" as themselves).
std::string FormatDateTime(std::string_view pattern, TDateTime value);

} // namespace k4
