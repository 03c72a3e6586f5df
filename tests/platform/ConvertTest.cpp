/*
 * Checks the integer parsing helpers, ASCII-only case changes and comparison, Trim, and counting
 * and cutting UTF-8 text by characters.
 */
#include "platform/Convert.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <optional>

namespace k4::platform {
namespace {

struct IntCase {
    const char* text;
    std::optional<int32_t> value;
};

TEST(ConvertTest, ReadsIntegersLikeTheRuntime)
{
    // Accepted: leading spaces, a sign, a $ or 0x hex prefix and leading zeros. Hex may use all 32
    // bits and wraps to negative, so $FFFFFFFF is -1, while decimal must fit int32. Refused:
    // trailing spaces, a leading tab, a space after the sign, hex with no digits, fractions and
    // overflow.
    const IntCase cases[] = {
        {"12", 12},
        {" 12", 12},
        {"-5", -5},
        {"+7", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FFFFFFFF", -1},
        {"0x80000000", INT32_MIN},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"12abc", std::nullopt},
        {"12 ", std::nullopt},
        {"- 5", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$1G", std::nullopt},
        {"1.5", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"\t12", std::nullopt},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(TryStrToInt(c.text), c.value) << '"' << c.text << '"';
        // StrToIntDef returns the default 99 exactly where TryStrToInt gives no value.
        EXPECT_EQ(StrToIntDef(c.text, 99), c.value.value_or(99)) << '"' << c.text << '"';
    }
}

TEST(ConvertTest, StrToIntNamesTheTextItCannotConvert)
{
    EXPECT_EQ(StrToInt(" -42"), -42);
    try {
        StrToInt("12abc");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'12abc' is not a valid integer value");
    }
}

TEST(ConvertTest, CaseAndTrimTouchOnlyAscii)
{
    // The two bytes of é are left as they are; only ASCII letters change case.
    EXPECT_EQ(UpperCaseAscii("k4client.exe \xC3\xA9"), "K4CLIENT.EXE \xC3\xA9");
    EXPECT_EQ(LowerCaseAscii("WinDir"), "windir");
    EXPECT_TRUE(SameTextAscii("WinDir", "WINDIR"));
    EXPECT_FALSE(SameTextAscii("WinDir", "WinDirs"));
    // Trim strips control bytes as well as spaces, so tab, CR, LF and 0x01 all go.
    EXPECT_EQ(Trim("\t\r\n  a b \x01"), "a b");
    EXPECT_EQ(Trim(" \t "), "");
}

TEST(ConvertTest, CutsUtf8AtCharacterBoundaries)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a é € 😀 z
    EXPECT_EQ(CharCount(text), 5u);
    // A cut to 2 keeps a and the 2-byte é; a cut to 4 keeps the 4-byte emoji whole.
    EXPECT_EQ(CutToChars(text, 2), "a\xC3\xA9");
    EXPECT_EQ(CutToChars(text, 4), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(CutToChars(text, 10), text);
    EXPECT_EQ(CutToChars(text, 0), "");
    // Invalid bytes count one each: a lone continuation byte, a truncated
    // sequence, an overlong form.
    const std::string broken = "\x80\xE2\x82z\xC0\xAF";
    EXPECT_EQ(CharCount(broken), 6u);
    // With each broken byte counted as one character, a cut after 2 can split the truncated
    // sequence.
    EXPECT_EQ(CutToChars(broken, 2), "\x80\xE2");
}

} // namespace
} // namespace k4::platform
