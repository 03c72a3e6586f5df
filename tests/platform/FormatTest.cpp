/*
 * Checks Format, a printf-like formatter that raises EConvertError for patterns that do not fit
 * their arguments. It covers width, precision, index specifiers, the cap on total output size, and
 * FormatPath, which turns the pattern's backslashes into the native separator.
 */
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

namespace k4 {
namespace {

struct FormatCase {
    const char* pattern;
    std::vector<FormatArg> args;
    const char* expected;
};

TEST(Format, FormatsLikeTheRuntime)
{
    // Width and precision count characters, not bytes: "%.2s" keeps two umlauts. "%1:s" sets the
    // argument index, and a following plain "%s" takes the next one. In "%1:s %0:s %s", the last
    // "%s" therefore prints index 1, "b". "%u" and "%x" of -1 wrap to 32 bits, while "%d" of
    // 2147483648 prints unchanged.
    const FormatCase cases[] = {
        {"plain text", {}, "plain text"},
        {"", {}, ""},
        {"%s\\K4\\K4Client.INI", {"C:\\Program Files"}, "C:\\Program Files\\K4\\K4Client.INI"},
        {"%s  [upgrade to %s]", {"2.10.0.0", "2.11.0.0"}, "2.10.0.0  [upgrade to 2.11.0.0]"},
        {"100%%", {}, "100%"},
        {"%%s", {"unused"}, "%s"},
        {"[%5s]", {"ab"}, "[   ab]"},
        {"[%-5s]", {"ab"}, "[ab   ]"},
        {"[%1s]", {"abc"}, "[abc]"},
        {"[%.2s]", {"abc"}, "[ab]"},
        {"[%4.2s]", {"abc"}, "[  ab]"},
        {"[%.2s]", {"äöü"}, "[äö]"},
        {"[%4s]", {"äö"}, "[  äö]"},
        {"%d", {42}, "42"},
        {"%d", {-42}, "-42"},
        {"%.5d", {-42}, "-00042"},
        {"[%6.3d]", {7}, "[   007]"},
        {"[%-6d]", {7}, "[7     ]"},
        {"%u", {-1}, "4294967295"},
        {"%x", {255}, "FF"},
        {"%.4x", {255}, "00FF"},
        {"%x", {-1}, "FFFFFFFF"},
        {"%d", {2147483647LL + 1}, "2147483648"},
        {"%S %D %X", {"up", 10, 10}, "up 10 A"},
        {"%1:s %0:s %s", {"a", "b", "c"}, "b a b"},
        {"%0:s-%s-%s", {"a", "b", "c"}, "a-b-c"},
        {"%s", {"one", "two"}, "one"},
        {"%s", {""}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.pattern, c.args), c.expected) << c.pattern;
}

struct BadCase {
    const char* pattern;
    std::vector<FormatArg> args;
    const char* message;
};

TEST(Format, RejectsPatternsThatDoNotFitTheirArguments)
{
    // A pattern that asks for more arguments than are given gets "No argument". A bad or
    // mismatched specifier gets "invalid or incompatible", and so does a width of 100000.
    const BadCase cases[] = {
        {"%s", {}, "No argument for format '%s'"},
        {"%s %s", {"a"}, "No argument for format '%s %s'"},
        {"%2:s", {"a", "b"}, "No argument for format '%2:s'"},
        {"%99999999999999999999:s", {"a"}, "Format '%99999999999999999999:s' invalid or incompatible with argument"},
        {"%d", {"text"}, "Format '%d' invalid or incompatible with argument"},
        {"%s", {5}, "Format '%s' invalid or incompatible with argument"},
        {"%x", {"a"}, "Format '%x' invalid or incompatible with argument"},
        {"%q", {"a"}, "Format '%q' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"abc%", {"a"}, "Format 'abc%' invalid or incompatible with argument"},
        {"%-5", {"a"}, "Format '%-5' invalid or incompatible with argument"},
        {"%1:", {"a", "b"}, "Format '%1:' invalid or incompatible with argument"},
        {"%*s", {3, "a"}, "Format '%*s' invalid or incompatible with argument"},
        {"%.*s", {3, "a"}, "Format '%.*s' invalid or incompatible with argument"},
        {"%100000s", {"a"}, "Format '%100000s' invalid or incompatible with argument"},
        {"%5%", {"a"}, "Format '%5%' invalid or incompatible with argument"},
    };
    for (const auto& c : cases) {
        try {
            Format(c.pattern, c.args);
            ADD_FAILURE() << "no error for " << c.pattern;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
            // The exception must also report its class name as "EConvertError".
            EXPECT_EQ(e.ClassName(), "EConvertError");
        }
    }
}

// Each width is allowed, but a checks file's pattern that repeats one must not
// make gigabytes.
TEST(Format, TheWholeOutputIsBounded)
{
    std::string pattern;
    for (int i = 0; i < 20000; ++i)
        pattern += "%0:65535s";
    try {
        Format(pattern, {"x"});
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        // The message quotes only the first 200 characters of the pattern.
        EXPECT_EQ(e.Message(), "Format '" + pattern.substr(0, 200) + "' gives a text longer than 1048576 bytes");
    }
    // Two full widths give 131070 bytes, which is under the cap and so allowed.
    EXPECT_EQ(Format("%0:65535s%0:65535s", {"x"}).size(), 131070u);
}

TEST(Format, FormatPathUsesTheNativeSeparator)
{
    const std::string sep(1, platform::NativeSeparator());
    // Only the pattern's backslashes become the separator. Arguments are used as they are, as the
    // next line shows.
    EXPECT_EQ(FormatPath("%s\\Keys\\%s.pub", {"/opt/K4", "target"}), "/opt/K4" + sep + "Keys" + sep + "target.pub");
    EXPECT_EQ(FormatPath("%s\\x", {"a\\b"}), "a\\b" + sep + "x"); // arguments as they are
    try {
        FormatPath("%s\\%s", {"only one"});
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        // The error message quotes the pattern with its original backslashes.
        EXPECT_EQ(e.Message(), "No argument for format '%s\\%s'"); // as written, not with '/'
    }
}

} // namespace
} // namespace k4
