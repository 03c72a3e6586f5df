// The user's date and time formats: the environment first, then the
// system's formats (strftime or Windows pictures) turned into Delphi notation.
#include "platform/DateTime.h"

#include "platform/DateTimeLocale.h"
#include "platform/Environment.h"

#include <cstddef>
#include <optional>

namespace k4 {

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Delphi notation built field by field, noting which fields it has.
class DelphiFormat {
public:
    // The Delphi format built so far; literal text waits in literal_ until the next field or
    // Finish.
    std::string text;
    // Which fields were written; Settings uses them to choose fallbacks.
    bool day = false, month = false, year = false;
    bool hour = false, minute = false, second = false;
    // The offset in text right after the minute field, where Settings inserts ":ss" when seconds
    // are missing.
    std::optional<std::size_t> afterMinute;

protected:
    void Field(bool& seen, std::string_view delphi)
    {
        // Pending literal text is written before the field so that the two keep their order.
        Flush();
        seen = true;
        text += delphi;
    }

    void Minute(std::string_view delphi)
    {
        Field(minute, delphi);
        afterMinute = text.size();
    }

    // Literal text goes in quotes when it holds letters (or quotes), which
    // Delphi would otherwise read as fields.
    void Flush()
    {
        bool letters = false, doubleQuote = false, singleQuote = false;
        for (char c : literal_) {
            letters |= IsAsciiLetter(c);
            doubleQuote |= c == '"';
            singleQuote |= c == '\'';
        }
        if (letters || doubleQuote || singleQuote) {
            // Double quotes are used unless the literal holds one; the chosen quote is dropped
            // from the body since it cannot be escaped, so a literal with both kinds loses its
            // single quotes. Example: the picture "HH'h'mm" leaves the literal h, written as "h"
            // between hh and nn.
            const char quote = doubleQuote ? '\'' : '"';
            std::string body;
            for (char c : literal_)
                if (c != quote)
                    body += c;
            literal_ = quote + body + quote;
        }
        text += literal_;
        literal_.clear();
    }

    // A twelve-hour clock without its marker gets one.
    void Finish()
    {
        Flush();
        // Example: "%I:%M" gives "hh:nn", then " ampm" here; afterMinute still points before the
        // marker, so Settings makes it "hh:nn:ss ampm".
        if (twelveHour_ && !ampm_)
            text += " ampm";
    }

    std::string literal_;
    bool weekday_ = false;
    bool ampm_ = false;
    bool twelveHour_ = false;
};

// Delphi notation for one strftime format.
class StrftimeConverter : public DelphiFormat {
public:
    explicit StrftimeConverter(std::string_view format)
    {
        std::size_t i = 0;
        while (i < format.size()) {
            if (format[i] != '%') {
                literal_ += format[i++];
                continue;
            }
            ++i;
            // GNU flags and widths; '-' and '_' drop the leading zero.
            bool unpadded = false;
            // Flags are skipped; any flag but '0' makes the field unpadded.
            while (i < format.size() && std::string_view("_-0^#").find(format[i]) != std::string_view::npos)
                unpadded |= format[i++] != '0';
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                ++i;
            // Field widths and the E and O modifiers are skipped; a '%' at the very end is
            // dropped.
            if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
                ++i;
            if (i < format.size())
                Conversion(format[i++], unpadded);
        }
        Finish();
    }

private:
    void Conversion(char c, bool unpadded)
    {
        switch (c) {
        case 'd':
            return Field(day, unpadded ? "d" : "dd");
        case 'e':
            // Delphi has no space-padded day, so %e becomes the unpadded d.
            return Field(day, "d");
        case 'm':
            return Field(month, unpadded ? "m" : "mm");
        case 'b':
        case 'h':
            return Field(month, "mmm");
        case 'B':
            return Field(month, "mmmm");
        case 'y':
        case 'Y':
        case 'g':
        case 'G':
            // Every year form becomes "yyyy", which widens two-digit years to four.
            return Field(year, "yyyy");
        case 'a':
            return Field(weekday_, "ddd");
        case 'A':
            return Field(weekday_, "dddd");
        case 'H':
            return Field(hour, unpadded ? "h" : "hh");
        case 'k':
            return Field(hour, "h");
        case 'I':
            twelveHour_ = true;
            return Field(hour, unpadded ? "h" : "hh");
        case 'l':
            twelveHour_ = true;
            return Field(hour, "h");
        case 'M':
            return Minute(unpadded ? "n" : "nn");
        case 'S':
            return Field(second, unpadded ? "s" : "ss");
        case 'p':
            return Field(ampm_, "ampm");
        case 'P':
            return Field(ampm_, "am/pm");
        case 'r':
            twelveHour_ = true;
            // %r carries its own %p, so Finish adds no second marker.
            return Expand("%I:%M:%S %p");
        case 'R':
            return Expand("%H:%M");
        case 'T':
            return Expand("%H:%M:%S");
        case 'D':
            // Example: "%D" becomes "mm/dd/yyyy", with the slashes passing through literal_
            // between fields.
            return Expand("%m/%d/%y");
        case 'F':
            return Expand("%Y-%m-%d");
        case 'n':
        case 't':
            literal_ += ' ';
            return;
        case '%':
            literal_ += '%';
            return;
        default:
            // Literal text around a dropped conversion is kept.
            return; // time zones, centuries and the like have no Delphi form
        }
    }

    void Expand(std::string_view format)
    {
        for (std::size_t i = 0; i < format.size(); ++i) {
            if (format[i] == '%')
                Conversion(format[++i], false);
            else
                literal_ += format[i];
        }
    }
};

// Delphi notation for one Windows date or time picture ("dd/MM/yyyy",
// "h:mm:ss tt"): runs of one letter, text in single quotes.
class PictureConverter : public DelphiFormat {
public:
    explicit PictureConverter(std::string_view picture)
    {
        std::size_t i = 0;
        while (i < picture.size()) {
            const char c = picture[i];
            if (c == '\'') {
                Quoted(picture, i);
                continue;
            }
            std::size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
            i += run;
            // A run of any other character, a letter included, is literal text, and Flush quotes
            // it if it holds letters.
            if (!Letters(c, run))
                literal_.append(run, c);
        }
        Finish();
    }

private:
    // Text in quotes, a doubled quote standing for one.
    void Quoted(std::string_view picture, std::size_t& i)
    {
        for (++i; i < picture.size(); ++i) {
            if (picture[i] != '\'')
                literal_ += picture[i];
            else if (i + 1 < picture.size() && picture[i + 1] == '\'')
                literal_ += picture[++i];
            else
                break;
        }
        // Skips the closing quote; an unterminated quote takes the rest of the picture and leaves
        // i past its end, which ends the loop.
        ++i;
    }

    // False when c is no field letter.
    bool Letters(char c, std::size_t run)
    {
        const bool one = run == 1;
        switch (c) {
        case 'd':
            // Three d give the short weekday name, four or more the long one.
            if (run >= 3)
                Field(weekday_, run == 3 ? "ddd" : "dddd");
            else
                Field(day, one ? "d" : "dd");
            return true;
        case 'M':
            Field(month, one ? "m" : run == 2 ? "mm" : run == 3 ? "mmm" : "mmmm");
            return true;
        case 'y':
            // Any number of y, even one or two, becomes "yyyy".
            Field(year, "yyyy");
            return true;
        case 'g':
            return true; // the era has no Delphi form
        case 'h':
            twelveHour_ = true;
            [[fallthrough]];
        case 'H':
            Field(hour, one ? "h" : "hh");
            return true;
        case 'm':
            Minute(one ? "n" : "nn");
            return true;
        case 's':
            Field(second, one ? "s" : "ss");
            return true;
        case 't':
            // One or more t all become the Delphi "ampm" marker.
            Field(ampm_, "ampm");
            return true;
        default:
            return false;
        }
    }
};

// The settings for converted formats, with the fallbacks and the seconds
// that DateTime.h promises.
FormatSettings Settings(const DelphiFormat& date, DelphiFormat time)
{
    FormatSettings settings;
    // The date text is used only if day, month and year all appeared; a weekday alone does not
    // count.
    settings.ShortDateFormat = date.day && date.month && date.year ? date.text : "mm/dd/yyyy";
    if (!time.hour || !time.minute)
        settings.LongTimeFormat = "hh:nn:ss";
    else if (!time.second)
        settings.LongTimeFormat = time.text.insert(*time.afterMinute, ":ss");
    else
        settings.LongTimeFormat = time.text;
    return settings;
}

} // namespace

FormatSettings FormatSettingsFromStrftime(std::string_view dateFormat, std::string_view timeFormat)
{
    // Each format gets its own converter, so twelve-hour state in one does not reach the other.
    return Settings(StrftimeConverter(dateFormat), StrftimeConverter(timeFormat));
}

FormatSettings FormatSettingsFromWindows(std::string_view shortDate, std::string_view timeFormat)
{
    return Settings(PictureConverter(shortDate), PictureConverter(timeFormat));
}

FormatSettings UserFormatSettings()
{
    const std::string date = platform::GetEnv("ShortDateFormat");
    const std::string time = platform::GetEnv("LongTimeFormat");
    FormatSettings settings;
    // The locale is asked only when at least one variable is unset; each variable that is set then
    // overrides its half.
    if (date.empty() || time.empty())
        settings = LocaleFormatSettings();
    if (!date.empty())
        settings.ShortDateFormat = date;
    if (!time.empty())
        settings.LongTimeFormat = time;
    return settings;
}

} // namespace k4
