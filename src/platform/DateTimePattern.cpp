/*
 * Turns Delphi-style date-time patterns into a token list, then walks that list both to write a
 * date as text and to read one back. PatternTokenizer makes one left-to-right pass, grouping runs
 * of a letter into field tokens, quoted and plain text into literals, and am/pm forms into AmPm
 * tokens that also switch the whole pattern to a twelve-hour clock. FormatWithPattern appends each
 * token in turn. ScanWithPattern hands each token, together with the one after it, to a
 * TextScanner that advances the caller's position and fills a ScannedDate.
 */
#include "platform/DateTimePattern.h"

#include "platform/Convert.h"

#include <algorithm>
#include <array>

namespace k4::platform {

namespace {

// English names, as the runtime has them by default: a text written on one
// machine reads back on any other with the same pattern.
constexpr std::array<std::string_view, 12> kMonthShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 12> kMonthLong = {"January",   "February", "March",    "April",
                                                         "May",       "June",     "July",     "August",
                                                         "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kDayShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kDayLong = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Case-insensitive ASCII prefix test; a prefix longer than the text fails without comparing.
bool StartsWithText(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

// pos_ is the read position, afterHour_ tells an M run whether an hour token came last, and
// literalEnd_ marks where the last plain literal ends so the next plain character can extend it.
class PatternTokenizer {
public:
    explicit PatternTokenizer(std::string_view pattern) : p_(pattern) {}

    DatePattern Run()
    {
        result_.tokens.reserve(std::min<std::size_t>(p_.size(), 16));
        while (pos_ < p_.size()) {
            const char c = p_[pos_];
            // Every branch advances pos_, so the loop ends; AmPm returns false without moving,
            // leaving an 'a' that starts no am/pm form to Plain.
            if (c == '"' || c == '\'')
                Quoted(c);
            else if (std::string_view("YMDHNSZ").find(UpperCaseAscii(c)) != std::string_view::npos)
                Field(UpperCaseAscii(c), RunLength(c));
            else if (UpperCaseAscii(c) == 'A' && AmPm())
                continue;
            else
                Plain();
        }
        return std::move(result_);
    }

private:
    // Consumes the run of c and returns its length capped at 16; "yyyyy" gives 5, which Field
    // treats like yyyy.
    int RunLength(char c)
    {
        std::size_t end = pos_;
        while (end < p_.size() && UpperCaseAscii(p_[end]) == UpperCaseAscii(c))
            ++end;
        const int count = static_cast<int>(std::min<std::size_t>(end - pos_, 16));
        pos_ = end;
        return count;
    }

    // A quote with no closing partner takes the rest of the pattern as its literal. For 'at' the
    // literal is at and both quotes are skipped. Clearing literalEnd_ keeps plain text that
    // follows from merging into the quoted literal.
    void Quoted(char quote)
    {
        const std::size_t close = p_.find(quote, pos_ + 1);
        const std::size_t end = close == std::string_view::npos ? p_.size() : close;
        result_.tokens.push_back({DateField::Literal, 0, p_.substr(pos_ + 1, end - pos_ - 1), {}});
        pos_ = close == std::string_view::npos ? end : end + 1;
        literalEnd_ = std::string_view::npos;
    }

    // Plain characters in a row make one literal.
    void Plain()
    {
        // Growing the view is valid only because the previous literal ends exactly at pos_ in the
        // same pattern buffer.
        if (literalEnd_ == pos_) {
            auto& text = result_.tokens.back().text;
            text = std::string_view(text.data(), text.size() + 1);
        } else {
            result_.tokens.push_back({DateField::Literal, 0, p_.substr(pos_, 1), {}});
        }
        literalEnd_ = ++pos_;
    }

    // Only an hour sets afterHour_, and any other field clears it; literals leave it alone. So
    // "hh:mm dd/mm" gives Hour, ":", Minute, " ", Day, "/", Month.
    void Add(DateField field, int width)
    {
        afterHour_ = field == DateField::Hour;
        literalEnd_ = std::string_view::npos;
        result_.tokens.push_back({field, width, {}, {}});
    }

    // Runs of 1 or 2 give the numeric form, with the run length as its width (d means no leading
    // zero). Runs of 3 give short names and longer runs give long names. Y always writes 2 or 4
    // digits.
    void Field(char letter, int count)
    {
        // h, n and s runs longer than two still write two digits: "hhh" has width 2.
        const int short2 = std::min(count, 2);
        switch (letter) {
        case 'Y':
            return Add(count <= 2 ? DateField::Year2 : DateField::Year4, count <= 2 ? 2 : 4);
        case 'D':
            if (count <= 2)
                return Add(DateField::Day, count);
            return Add(count == 3 ? DateField::WeekdayShort : DateField::WeekdayLong, 0);
        case 'M':
            // As in the runtime, m right after an hour means minutes: "hh:mm".
            if (afterHour_ && count <= 2)
                return Add(DateField::Minute, count);
            if (count <= 2)
                return Add(DateField::Month, count);
            return Add(count == 3 ? DateField::MonthShort : DateField::MonthLong, 0);
        case 'H':
            return Add(DateField::Hour, short2);
        case 'N':
            return Add(DateField::Minute, short2);
        case 'S':
            return Add(DateField::Second, short2);
        default:
            // Only Z reaches here: z or zz writes milliseconds unpadded, and zzz or longer pads
            // them to three digits.
            return Add(DateField::Milli, count <= 2 ? 1 : 3);
        }
    }

    // ampm gives AM/PM; am/pm and a/p give the letters as the pattern spells them.
    bool AmPm()
    {
        // The am/pm and a/p forms take both texts from the pattern around the slash, so "AM/PM"
        // writes AM or PM and "a/p" writes a or p.
        const std::string_view rest = p_.substr(pos_);
        if (StartsWithText(rest, "am/pm"))
            return AddAmPm(rest.substr(0, 2), rest.substr(3, 2), 5);
        if (StartsWithText(rest, "a/p"))
            return AddAmPm(rest.substr(0, 1), rest.substr(2, 1), 3);
        if (StartsWithText(rest, "ampm"))
            return AddAmPm("AM", "PM", 4);
        return false;
    }

    // twelveHour holds for the whole pattern, so an hour written before the am/pm token is also on
    // the twelve-hour clock.
    bool AddAmPm(std::string_view am, std::string_view pm, std::size_t length)
    {
        afterHour_ = false;
        literalEnd_ = std::string_view::npos;
        result_.tokens.push_back({DateField::AmPm, 0, am, pm});
        result_.twelveHour = true;
        pos_ += length;
        return true;
    }

    std::string_view p_;
    std::size_t pos_ = 0;
    bool afterHour_ = false;
    std::size_t literalEnd_ = std::string_view::npos;
    DatePattern result_;
};

// Digits are collected last-first and emitted reversed, after zero padding up to width: 7 at width
// 2 gives 07, while 2024 at width 2 stays 2024.
void AppendNumber(std::string& out, int value, int width)
{
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < 16);
    for (int i = count; i < width; ++i)
        out += '0';
    while (count > 0)
        out += digits[--count];
}

// 0 and 12 both map to 12, so midnight is 12 AM and hour 13 becomes 1.
int TwelveHour(int hour)
{
    return hour % 12 == 0 ? 12 : hour % 12;
}

// weekday must be 0 (Sunday) to 6, and parts.Month must be 1 to 12, since both index the name
// tables without a check.
void AppendToken(std::string& out, const DateToken& token, bool twelveHour, const DateTimeParts& parts, int weekday)
{
    switch (token.field) {
    case DateField::Literal:
        out += token.text;
        return;
    case DateField::Day:
        return AppendNumber(out, parts.Day, token.width);
    case DateField::WeekdayShort:
        out += kDayShort[weekday];
        return;
    case DateField::WeekdayLong:
        out += kDayLong[weekday];
        return;
    case DateField::Month:
        return AppendNumber(out, parts.Month, token.width);
    case DateField::MonthShort:
        out += kMonthShort[parts.Month - 1];
        return;
    case DateField::MonthLong:
        out += kMonthLong[parts.Month - 1];
        return;
    case DateField::Year2:
        // Only the last two digits are kept: 2024 writes 24, and 2005 writes 05.
        return AppendNumber(out, parts.Year % 100, 2);
    case DateField::Year4:
        return AppendNumber(out, parts.Year, 4);
    case DateField::Hour:
        return AppendNumber(out, twelveHour ? TwelveHour(parts.Hour) : parts.Hour, token.width);
    case DateField::Minute:
        return AppendNumber(out, parts.Minute, token.width);
    case DateField::Second:
        return AppendNumber(out, parts.Second, token.width);
    case DateField::Milli:
        return AppendNumber(out, parts.Millisecond, token.width);
    case DateField::AmPm:
        // Hours 0 to 11 take the morning text and hours 12 to 23 the afternoon one.
        out += parts.Hour < 12 ? token.text : token.pm;
        return;
    }
}

// Reads forward from a position the caller owns, so every read moves the caller's pos. Literal can
// leave it partly advanced when it fails.
class TextScanner {
public:
    TextScanner(std::string_view text, std::size_t& pos) : text_(text), pos_(pos) {}

    // Blanks in the pattern stand for any blanks in the text.
    bool Literal(std::string_view literal)
    {
        for (const char c : literal) {
            if (IsBlank(c)) {
                SkipBlanks();
            } else if (pos_ < text_.size() && UpperCaseAscii(text_[pos_]) == UpperCaseAscii(c)) {
                ++pos_;
            } else {
                return false;
            }
        }
        return true;
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && IsBlank(text_[pos_]))
            ++pos_;
    }

    // Returns no value when no digit is present; count reports how many were read. With maxDigits
    // 2, "7/" gives 7 and a count of 1, and pos stops at the slash.
    std::optional<int> Digits(int maxDigits, int* count = nullptr)
    {
        int value = 0;
        int digits = 0;
        while (digits < maxDigits && pos_ < text_.size() && IsDigit(text_[pos_])) {
            value = value * 10 + (text_[pos_++] - '0');
            ++digits;
        }
        if (count)
            *count = digits;
        return digits == 0 ? std::nullopt : std::optional<int>(value);
    }

    // The index of the longest name the text goes on with.
    template <std::size_t N>
    std::optional<int> Name(const std::array<std::string_view, N>& names)
    {
        // Compares case-insensitively from pos_; when nothing matches, length stays 0 and pos_
        // does not move.
        std::optional<int> found;
        std::size_t length = 0;
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i].size() > length && StartsWithText(text_.substr(pos_), names[i])) {
                found = static_cast<int>(i);
                length = names[i].size();
            }
        }
        pos_ += length;
        return found;
    }

    // The month number, 1 to 12.
    std::optional<int> MonthName()
    {
        // Full names are tried first so "March" is not read as "Mar" with "ch" left behind.
        auto index = Name(kMonthLong);
        if (!index)
            index = Name(kMonthShort);
        return index ? std::optional<int>(*index + 1) : std::nullopt;
    }

    // The weekday is only checked for presence, never stored or compared with the date.
    bool WeekdayName() { return Name(kDayLong) || Name(kDayShort); }

    // Returns false after the morning text, true after the afternoon text, and no value when
    // neither follows.
    std::optional<bool> AmPm(const DateToken& token)
    {
        if (StartsWithText(text_.substr(pos_), token.text)) {
            pos_ += token.text.size();
            return false;
        }
        if (StartsWithText(text_.substr(pos_), token.pm)) {
            pos_ += token.pm.size();
            return true;
        }
        return std::nullopt;
    }

private:
    std::string_view text_;
    std::size_t& pos_;
};

// A name or a literal between two numbers counts as a separator for MaxDigits.
bool IsNumeric(DateField field)
{
    return field != DateField::Literal && field != DateField::AmPm && field != DateField::MonthShort &&
           field != DateField::MonthLong && field != DateField::WeekdayShort && field != DateField::WeekdayLong;
}

// Digits a number may take: its written width when another number follows
// without a separator (as in "yyyymmdd"), otherwise what the field can hold.
int MaxDigits(const DateToken& token, const DateToken* next)
{
    // A yy field followed by a separator takes up to four digits, so "2024" under "dd/mm/yy" reads
    // as 2024 with yearDigits 4; in "yymmdd" it takes exactly two. packed changes no other field.
    const bool packed = next && IsNumeric(next->field);
    switch (token.field) {
    case DateField::Year2:
        return packed ? 2 : 4;
    case DateField::Year4:
        return 4;
    case DateField::Milli:
        return 3;
    default:
        return 2;
    }
}

// Assigns even an empty result, so a failed read clears the field, and reports whether a value
// came.
bool Store(std::optional<int>& slot, std::optional<int> value)
{
    slot = value;
    return value.has_value();
}

// next is the token that follows, or null for the last token; it only decides how many digits a
// number may take.
bool ScanToken(TextScanner& scanner, const DateToken& token, const DateToken* next, ScannedDate& f)
{
    const int digits = MaxDigits(token, next);
    switch (token.field) {
    case DateField::Literal:
        return scanner.Literal(token.text);
    case DateField::Day:
        return Store(f.day, scanner.Digits(digits));
    case DateField::WeekdayShort:
    case DateField::WeekdayLong:
        return scanner.WeekdayName();
    case DateField::Month:
        return Store(f.month, scanner.Digits(digits));
    case DateField::MonthShort:
    case DateField::MonthLong:
        return Store(f.month, scanner.MonthName());
    case DateField::Year2:
    case DateField::Year4:
        // yearDigits lets the caller tell a two-digit year from a four-digit one read under the
        // same pattern.
        return Store(f.year, scanner.Digits(digits, &f.yearDigits));
    case DateField::Hour:
        return Store(f.hour, scanner.Digits(digits));
    case DateField::Minute:
        return Store(f.minute, scanner.Digits(digits));
    case DateField::Second:
        return Store(f.second, scanner.Digits(digits));
    case DateField::Milli:
        return Store(f.milli, scanner.Digits(digits));
    case DateField::AmPm:
        f.pm = scanner.AmPm(token);
        return f.pm.has_value();
    }
    return false;
}

} // namespace

bool DatePattern::Has(DateField field) const
{
    return std::any_of(tokens.begin(), tokens.end(), [field](const DateToken& t) { return t.field == field; });
}

DatePattern ParseDatePattern(std::string_view pattern)
{
    return PatternTokenizer(pattern).Run();
}

// weekday is taken as given rather than derived from parts, and must be in 0 to 6 whenever the
// pattern has a weekday token.
std::string FormatWithPattern(const DatePattern& pattern, const DateTimeParts& parts, int weekday)
{
    std::string out;
    out.reserve(32);
    for (const DateToken& token : pattern.tokens)
        AppendToken(out, token, pattern.twelveHour, parts, weekday);
    return out;
}

// Stops at the first token that does not match, returning false with pos and fields left as far as
// they got. Text after the last token is not checked; pos shows where reading ended.
bool ScanWithPattern(std::string_view text, std::size_t& pos, const DatePattern& pattern, ScannedDate& fields)
{
    TextScanner scanner(text, pos);
    const auto& tokens = pattern.tokens;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const DateToken* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
        if (!ScanToken(scanner, tokens[i], next, fields))
            return false;
    }
    return true;
}

} // namespace k4::platform
