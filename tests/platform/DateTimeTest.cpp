/*
 * Checks TDateTime, a count of days from 30 December 1899 with the time of day as its fraction.
 * The tests cover encoding, decoding with rounding to the millisecond, writing and reading in user
 * formats, the format letters, two-digit years, and the conversion of locale and Windows format
 * pictures into that letter notation. Round-trip tests write a value with DateTimeToStr and read
 * it back with StrToDateTime under the same FormatSettings, so both directions must agree for
 * every listed format.
 */
#include "TempDir.h"
#include "TestDoubles.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/DateTimeLocale.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <random>

namespace k4 {
namespace {

// The formats cover both day-month orders, year first, unpadded parts, a month name and a 12-hour
// clock.
const FormatSettings kRoundTripSettings[] = {
    {"dd/mm/yyyy", "hh:nn:ss"}, {"mm/dd/yyyy", "h:nn:ss ampm"}, {"yyyy-mm-dd", "hh:nn:ss"},
    {"d.m.yyyy", "h:nn:ss"},    {"d mmm yyyy", "hh:nn:ss"},
};
// Less common forms: Windows-style "MM"/"mm", packed digits, names, a/p.
const FormatSettings kOtherSettings[] = {
    {"dd/MM/yyyy", "HH:mm:ss"},
    {"yyyymmdd", "hhnnss"},
    {"dddd d mmmm yyyy", "h:nn:ss am/pm"},
    {"\"Date:\" yyyy-m-d", "h:n:s a/p"},
};

TEST(DateTime, EncodesDaysFromTheOrigin)
{
    EXPECT_EQ(EncodeDateTime(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDateTime(1900, 1, 1), 2.0);
    // 29 February 2024 is day 45351, and 18:00 adds 18/24 = 0.75.
    EXPECT_EQ(EncodeDateTime(2024, 2, 29, 18), 45351.75);
    // Before the origin the time of day counts away from zero.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6), -1.25);
    // The fraction of -1.25 still decodes as 06:00 on the 29th.
    const auto parts = DecodeDateTime(-1.25);
    EXPECT_EQ(parts.Year, 1899);
    EXPECT_EQ(parts.Day, 29);
    EXPECT_EQ(parts.Hour, 6);
    // An impossible date throws, as 2023 has no 29 February, and so does hour 24.
    EXPECT_THROW(EncodeDateTime(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDateTime(2024, 1, 1, 24), EConvertError);
}

TEST(DateTime, DecodeRoundsToTheNearestMillisecond)
{
    const TDateTime value = EncodeDateTime(2024, 12, 31, 23, 59, 59, 999);
    auto parts = DecodeDateTime(value);
    EXPECT_EQ(parts.Millisecond, 999);
    EXPECT_EQ(parts.Second, 59);
    // Half a millisecond before midnight rounds up into the next day.
    parts = DecodeDateTime(EncodeDateTime(2025, 1, 1) - 0.4 / 86400000.0);
    EXPECT_EQ(parts.Year, 2025);
    EXPECT_EQ(parts.Month, 1);
    EXPECT_EQ(parts.Day, 1);
    EXPECT_EQ(parts.Hour, 0);
    EXPECT_EQ(parts.Millisecond, 0);
    // Steps of 997 ms sweep a whole day, and each decoded time must add back to its exact
    // millisecond count.
    for (int ms = 0; ms < 86400000; ms += 997) {
        parts = DecodeDateTime(EncodeDateTime(2100, 6, 15) + ms / 86400000.0);
        ASSERT_EQ(((parts.Hour * 60 + parts.Minute) * 60 + parts.Second) * 1000 + parts.Millisecond, ms);
    }
}

TEST(DateTime, EveryWrittenSecondReadsBack)
{
    // One setting per distinct time format; the date formats are covered by
    // the random dates below.
    const TDateTime day = EncodeDateTime(2024, 3, 9);
    // Entries 0, 1 and 3 cover the three distinct time formats: padded 24-hour, 12-hour with ampm,
    // and unpadded hours.
    for (const auto& settings : {kRoundTripSettings[0], kRoundTripSettings[1], kRoundTripSettings[3]}) {
        for (int second = 0; second < 86400; ++second) {
            const TDateTime value = EncodeDateTime(2024, 3, 9, second / 3600, second / 60 % 60, second % 60);
            // The extra 0.4 s must not change the second that is written and read back.
            const std::string text = DateTimeToStr(value + 0.4 / 86400.0, settings);
            ASSERT_EQ(StrToDateTime(text, settings), value)
                << text << " with " << settings.ShortDateFormat << " " << settings.LongTimeFormat;
        }
        EXPECT_EQ(StrToDateTime(DateTimeToStr(day, settings), settings), day);
    }
}

TEST(DateTime, RandomDatesReadBackToTheSecond)
{
    // The fixed seed gives the same dates on every run; days stop at 28 so that each month is
    // valid.
    std::mt19937 random(20240309);
    std::uniform_int_distribution<int> year(1900, 2100), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59),
        second(0, 59), ms(0, 999);
    std::vector<FormatSettings> all(std::begin(kRoundTripSettings), std::end(kRoundTripSettings));
    all.insert(all.end(), std::begin(kOtherSettings), std::end(kOtherSettings));
    for (const auto& settings : all) {
        for (int i = 0; i < 2000; ++i) {
            const int y = year(random), mo = month(random), d = day(random), h = hour(random), mi = minute(random),
                      s = second(random);
            const TDateTime value = EncodeDateTime(y, mo, d, h, mi, s, ms(random));
            const std::string text = DateTimeToStr(value, settings);
            // The formats hold no milliseconds, so the value read back must equal the same moment
            // encoded without them.
            ASSERT_EQ(StrToDateTime(text, settings), EncodeDateTime(y, mo, d, h, mi, s)) << text;
        }
    }
}

TEST(DateTime, WritesTheUsersFormats)
{
    const TDateTime value = EncodeDateTime(2024, 2, 5, 13, 4, 9);
    EXPECT_EQ(DateTimeToStr(value, {"dd/mm/yyyy", "hh:nn:ss"}), "05/02/2024 13:04:09");
    EXPECT_EQ(DateTimeToStr(value, {"m/d/yyyy", "h:nn:ss ampm"}), "2/5/2024 1:04:09 PM");
    EXPECT_EQ(DateTimeToStr(value, {"d mmm yyyy", "hh:nn:ss"}), "5 Feb 2024 13:04:09");
    // Hour 0 on a 12-hour clock is written as 12 AM.
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 2, 5, 0, 0, 1), {"dd/mm/yyyy", "h:nn:ss ampm"}),
              "05/02/2024 12:00:01 AM");
    // At exactly midnight only the date is written.
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 2, 5), {"dd/mm/yyyy", "hh:nn:ss"}), "05/02/2024");
}

TEST(DateTime, FormatDateTimeKnowsTheDelphiLetters)
{
    const TDateTime value = EncodeDateTime(2024, 2, 5, 13, 4, 9, 7);
    // mm right after an hour means minutes, not month; the case of the am/pm marker sets the case
    // written; text in either quote is copied as it is, and an unclosed quote runs to the end.
    const std::pair<const char*, const char*> cases[] = {
        {"d dd ddd dddd", "5 05 Mon Monday"},
        {"m mm mmm mmmm", "2 02 Feb February"},
        {"yy yyyy", "24 2024"},
        {"h hh n nn s ss z zzz", "13 13 4 04 9 09 7 007"},
        {"hh:mm", "13:04"},
        {"h am/pm, H A/P, hh AMPM", "1 pm, 1 P, 01 PM"},
        {"yyyy/mm/dd", "2024/02/05"},
        {"\"day\" d 'of' mmmm", "day 5 of February"},
        {"\"unclosed d", "unclosed d"},
        {"", ""},
    };
    for (const auto& [pattern, expected] : cases)
        EXPECT_EQ(FormatDateTime(pattern, value), expected) << pattern;
}

TEST(DateTime, RejectsTextThatIsNoDate)
{
    const FormatSettings settings{"dd/mm/yyyy", "hh:nn:ss"};
    // Each refused text is named in full in the message; these cover an impossible day, day 0,
    // month 13, hour 24, minute 60, trailing text, a missing year and a lone hour.
    for (const char* text :
         {"", "garbage", "31/02/2024", "00/01/2024", "01/13/2024", "01/01/2024 24:00:00", "01/01/2024 12:60:00",
          "01/01/2024 12:00:00 x", "01/01/2024x", "01/01", "01/01/2024 12", "-1/01/2024", "  "}) {
        try {
            StrToDateTime(text, settings);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' is not a valid date and time");
        }
    }
    // Hour 13 together with PM is refused.
    EXPECT_THROW(StrToDateTime("13:00:00 PM", {"dd/mm/yyyy", "hh:nn:ss ampm"}), EConvertError);
}

TEST(DateTime, ReadsLooselySpacedText)
{
    const FormatSettings settings{"dd/mm/yyyy", "hh:nn:ss"};
    // Extra spaces, unpadded parts and a missing time all still read, and a month name matches in
    // any case and in short or full form.
    EXPECT_EQ(StrToDateTime("  5/2/2024   7:08:09 ", settings), EncodeDateTime(2024, 2, 5, 7, 8, 9));
    EXPECT_EQ(StrToDateTime("5 FEB 2024", {"d mmm yyyy", "hh:nn:ss"}), EncodeDateTime(2024, 2, 5));
    EXPECT_EQ(StrToDateTime("5 February 2024", {"d mmm yyyy", "hh:nn:ss"}), EncodeDateTime(2024, 2, 5));
}

TEST(DateTime, TwoDigitYearsFallWithinFiftyYearsOfNow)
{
    const FormatSettings settings{"dd/mm/yy", "hh:nn:ss"};
    test::FixedClock clock(EncodeDateTime(2025, 6, 1));
    // With the clock in mid-2025, two-digit years map into 1975 to 2074: 75 gives 1975 and 74
    // gives 2074.
    EXPECT_EQ(StrToDateTime("05/02/75", settings), EncodeDateTime(1975, 2, 5));
    EXPECT_EQ(StrToDateTime("05/02/74", settings), EncodeDateTime(2074, 2, 5));
    // A four-digit year is kept as written even under a yy format.
    EXPECT_EQ(StrToDateTime("05/02/2074", settings), EncodeDateTime(2074, 2, 5));
    // Four digits are taken as they are.
    EXPECT_EQ(StrToDateTime("05/02/0099", {"dd/mm/yyyy", "hh:nn:ss"}), EncodeDateTime(99, 2, 5));
}

TEST(DateTime, EnvironmentOverridesTheLocale)
{
#ifndef _WIN32 // Windows takes the user's regional settings, not LC_ALL
    // With LC_ALL=C and neither variable set, the C locale's formats are used.
    test::ScopedEnv lcAll("LC_ALL", "C");
    {
        test::ScopedEnv date("ShortDateFormat", nullptr);
        test::ScopedEnv time("LongTimeFormat", nullptr);
        const FormatSettings settings = UserFormatSettings();
        EXPECT_EQ(settings.ShortDateFormat, "mm/dd/yyyy");
        EXPECT_EQ(settings.LongTimeFormat, "hh:nn:ss");
    }
#endif
    // Variables that are set win over the locale, and the DateTimeToStr and StrToDateTime calls
    // without settings use them.
    test::ScopedEnv date("ShortDateFormat", "yyyy-mm-dd");
    test::ScopedEnv time("LongTimeFormat", "hh.nn");
    const FormatSettings settings = UserFormatSettings();
    EXPECT_EQ(settings.ShortDateFormat, "yyyy-mm-dd");
    EXPECT_EQ(settings.LongTimeFormat, "hh.nn");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2024, 2, 5, 13, 4)), "2024-02-05 13.04");
    EXPECT_EQ(StrToDateTime("2024-02-05 13.04"), EncodeDateTime(2024, 2, 5, 13, 4));
}

// The formats are the expected ones, and what they write reads back.
void ExpectFormats(const FormatSettings& settings, const char* date, const char* time, const char* from)
{
    EXPECT_EQ(settings.ShortDateFormat, date) << from;
    EXPECT_EQ(settings.LongTimeFormat, time) << from;
    // Day 30 and hour 21 cannot pass for a month or a 12-hour value, so a swapped or lost field
    // breaks the round trip.
    const TDateTime value = EncodeDateTime(2024, 11, 30, 21, 7, 45);
    EXPECT_EQ(StrToDateTime(DateTimeToStr(value, settings), settings), value) << from;
}

TEST(DateTime, LocaleFormatsBecomeDelphiNotation)
{
    struct Case {
        const char* dateFormat;
        const char* timeFormat;
        const char* date;
        const char* time;
    };
    // %y becomes yyyy, missing seconds are added, literal text is quoted, non-ASCII text passes
    // through, and empty or unknown formats fall back to mm/dd/yyyy and hh:nn:ss. A date format
    // with only time parts also falls back.
    const Case cases[] = {
        {"%m/%d/%y", "%H:%M:%S", "mm/dd/yyyy", "hh:nn:ss"},   // C and POSIX
        {"%d.%m.%Y", "%T", "dd.mm.yyyy", "hh:nn:ss"},         // de_DE
        {"%d/%m/%y", "%r", "dd/mm/yyyy", "hh:nn:ss ampm"},    // en_GB style
        {"%D", "%I:%M:%S %p", "mm/dd/yyyy", "hh:nn:ss ampm"}, // en_US
        {"%F", "%R", "yyyy-mm-dd", "hh:nn:ss"},
        {"%e %b %Y", "%l:%M %p", "d mmm yyyy", "h:nn:ss ampm"},
        {"%-d.%-m.%Y", "%-H:%M", "d.m.yyyy", "h:nn:ss"},
        {"%Y年%m月%d日", "%H時%M分%S秒", "yyyy年mm月dd日", "hh時nn分ss秒"},
        {"Day %d of %m, %Y", "%H h %M", "\"Day \"dd\" of \"mm, yyyy", "hh\" h \"nn:ss"},
        {"%I:%M", "%I:%M", "mm/dd/yyyy", "hh:nn:ss ampm"},
        {"", "", "mm/dd/yyyy", "hh:nn:ss"},
        {"%x", "%", "mm/dd/yyyy", "hh:nn:ss"},
    };
    for (const auto& c : cases)
        ExpectFormats(FormatSettingsFromStrftime(c.dateFormat, c.timeFormat), c.date, c.time, c.dateFormat);
}

TEST(IsDateSet, OnlyZeroIsNoDate)
{
    // Only exactly 0 counts as no date; negative and fraction-only values count as set.
    EXPECT_FALSE(IsDateSet(0));
    EXPECT_TRUE(IsDateSet(-1.5));
    EXPECT_TRUE(IsDateSet(0.25));
    EXPECT_TRUE(IsDateSet(45000));
}

TEST(DateTime, WindowsPicturesBecomeDelphiNotation)
{
    struct Case {
        const char* shortDate;
        const char* time;
        const char* date;
        const char* delphiTime;
    };
    // MM becomes mm, mm becomes nn and tt becomes ampm; yy widens to yyyy; single quotes become
    // double quotes, with a doubled quote giving an apostrophe; hh without tt still gets ampm.
    const Case cases[] = {
        {"M/d/yyyy", "h:mm:ss tt", "m/d/yyyy", "h:nn:ss ampm"}, // en-US
        {"dd.MM.yyyy", "HH:mm:ss", "dd.mm.yyyy", "hh:nn:ss"},   // de-DE
        {"dd/MM/yy", "HH:mm", "dd/mm/yyyy", "hh:nn:ss"},        // two-digit years, no seconds
        {"yyyy-MM-dd", "hh:mm tt", "yyyy-mm-dd", "hh:nn:ss ampm"},
        {"d' de 'MMMM' de 'yyyy", "H' h 'mm", "d\" de \"mmmm\" de \"yyyy", "h\" h \"nn:ss"},
        {"dd/MM/yyyy", "hh:mm:ss", "dd/mm/yyyy", "hh:nn:ss ampm"}, // a twelve-hour clock without its marker
        {"'It''s' d/M/yyyy", "HH:mm:ss", "\"It's \"d/m/yyyy", "hh:nn:ss"},
        {"", "", "mm/dd/yyyy", "hh:nn:ss"},
    };
    for (const auto& c : cases)
        ExpectFormats(FormatSettingsFromWindows(c.shortDate, c.time), c.date, c.delphiTime, c.shortDate);
}

} // namespace
} // namespace k4
