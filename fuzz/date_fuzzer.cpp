// Reads the input as a date text under fixed formats, checking that what is
// read writes back and reads again to the same value; then takes a date
// format, a time format and a text from the input's lines and uses them.
#include "platform/DateTime.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

using namespace k4;

namespace {

// Any failed check aborts the process, which the fuzzer records as a crash.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadWithFixedFormats(std::string_view text)
{
    // Each text is tried under five fixed pairs of date and time patterns, covering day-first,
    // month-first, ISO order, dotted and month-name dates, and both 24-hour and am/pm times.
    static const FormatSettings kFixed[] = {
        {"dd/mm/yyyy", "hh:nn:ss"}, {"mm/dd/yyyy", "h:nn:ss ampm"}, {"yyyy-mm-dd", "hh:nn:ss"},
        {"d.m.yyyy", "h:nn:ss"},    {"d mmm yyyy", "hh:nn:ss"},
    };
    for (const auto& settings : kFixed) {
        try {
            const TDateTime value = StrToDateTime(text, settings);
            // A text that does not fit a pattern raises EConvertError and is skipped; one that
            // reads must write and read back to exactly the same value under the same settings.
            Check(StrToDateTime(DateTimeToStr(value, settings), settings) == value);
        } catch (const EConvertError&) {
        }
    }
}

// With "a\nb", this returns "a" and leaves "b" in rest; without a newline, the whole rest is the
// line and rest becomes empty.
std::string_view NextLine(std::string_view& rest)
{
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

// Only a conversion error is swallowed; any other exception escapes and ends the run as a failure.
void Attempt(auto&& action)
{
    try {
        action();
    } catch (const EConvertError&) {
    }
}

// The first line is a date pattern and the second a time pattern, and the rest is the text to
// read: "dd/mm/yyyy\nhh:nn\n01/02/2024 10:00" gives those two patterns and "01/02/2024 10:00".
void UseFormatsFromInput(std::string_view input)
{
    const std::string_view date = NextLine(input);
    const std::string_view time = NextLine(input);
    const FormatSettings settings{std::string(date), std::string(time)};
    // A leap day in the afternoon with milliseconds, so day, month, hour, seconds and milliseconds
    // all differ from their zero or default values.
    const TDateTime sample = EncodeDateTime(2024, 2, 29, 13, 4, 5, 6);
    Attempt([&] { (void)StrToDateTime(input, settings); });
    Attempt([&] { (void)StrToDateTime(DateTimeToStr(sample, settings), settings); });
    (void)FormatDateTime(date, sample);
    // The same two lines are read again as strftime patterns and turned into settings.
    const FormatSettings converted = FormatSettingsFromStrftime(date, time);
    Attempt([&] { (void)StrToDateTime(DateTimeToStr(sample, converted), converted); });
}

// The first bytes are taken as a raw double, whatever bit pattern they hold; inputs shorter than a
// double are skipped.
void WriteRawValue(const uint8_t* data, std::size_t size)
{
    double value;
    if (size < sizeof value)
        return;
    std::memcpy(&value, data, sizeof value);
    Attempt([&] { (void)DateTimeToStr(value, {"dddd d mmmm yyyy", "hh:nn:ss.zzz am/pm"}); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    ReadWithFixedFormats(input);
    UseFormatsFromInput(input);
    WriteRawValue(data, size);
    return 0;
}
