/*
 * Text helpers for the installation's data: integer parsing in the Windows runtime's manner,
 * ASCII-only case changes and comparison, trimming, and UTF-8 work. Utf8SequenceLength is the
 * single rule for what counts as a character. CutToChars, CharCount and AnsiFallbackToUtf8 all
 * step by it, so a byte outside a valid sequence counts as one character, and such bytes are the
 * only ones AnsiFallbackToUtf8 converts from Windows-1252.
 */
#include "platform/Convert.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <limits>

namespace k4::platform {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Not a hex digit; ParseDigits also rejects digits at or above the base, so 'a' fails in
    // decimal.
    return -1;
}

// Digits only, no sign; nothing when empty, not all digits of the base, or
// above limit.
std::optional<uint64_t> ParseDigits(std::string_view digits, int base, uint64_t limit)
{
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // The limit is checked after every digit and never exceeds 2^32, so value * 16 + 15 stays
        // far inside 64 bits.
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}


} // namespace

std::optional<int32_t> TryStrToInt(std::string_view text)
{
    // Only spaces are skipped in front; trailing blanks make ParseDigits fail.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.starts_with('$') || text.starts_with("0x") || text.starts_with("0X")) {
        // Hexadecimal spans the full 32 bits: $FFFFFFFF is -1, as in the runtime.
        text.remove_prefix(text[0] == '$' ? 1 : 2);
        const auto bits = ParseDigits(text, 16, std::numeric_limits<uint32_t>::max());
        if (!bits)
            return std::nullopt;
        const auto value = static_cast<int32_t>(static_cast<uint32_t>(*bits));
        // A sign applies to the 32-bit pattern modulo 2^32: "-$1" reads 1 and gives -1, while
        // "-$FFFFFFFF" gives 1.
        return negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
    }
    // The negative limit is one larger, so "-2147483648" converts while "2147483648" does not.
    const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    const auto magnitude = ParseDigits(text, 10, limit);
    if (!magnitude)
        return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude));
}

int32_t StrToIntDef(std::string_view text, int32_t def)
{
    return TryStrToInt(text).value_or(def);
}

int32_t StrToInt(std::string_view text)
{
    if (auto value = TryStrToInt(text))
        return *value;
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

std::string UpperCaseAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = UpperCaseAscii(c);
    return result;
}

std::string LowerCaseAscii(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = LowerCaseAscii(c);
    return result;
}

std::string LowerCaseFirst(std::string_view text)
{
    std::string result(text);
    if (!result.empty())
        result[0] = LowerCaseAscii(result[0]);
    return result;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    // The four-iterator std::equal returns false for texts of different lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return UpperCaseAscii(x) == UpperCaseAscii(y); });
}

std::string Trim(std::string_view text)
{
    // Bytes 128 and up are not blank, because the test is on the unsigned value.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 could only start overlong two-byte forms, and F5 and above lie past U+10FFFF, so
    // none of them starts a sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        // F4 allows a second byte only up to 8F, which stops at U+10FFFF.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    // A sequence cut off by the end of the text counts as a single byte.
    if (pos + length > text.size())
        return 1;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if (second < low || second > high)
        return 1;
    // Only the second byte has a narrowed range; the later ones need only be continuation bytes.
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuation(static_cast<unsigned char>(text[pos + i])))
            return 1;
    return length;
}

std::string CutToChars(std::string_view text, std::size_t maxChars)
{
    std::size_t pos = 0;
    // Example: "\xE2\x82\xACab" cut to 2 characters keeps 4 bytes: the three of the sequence and
    // 'a'.
    for (std::size_t chars = 0; chars < maxChars && pos < text.size(); ++chars)
        pos += Utf8SequenceLength(text, pos);
    return std::string(text.substr(0, pos));
}

std::size_t CharCount(std::string_view utf8)
{
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < utf8.size(); pos += Utf8SequenceLength(utf8, pos))
        ++chars;
    return chars;
}

void AppendUtf8(std::string& out, char32_t code)
{
    // Example: 0x20AC is below 0x10000, so it takes three bytes, E2 82 AC.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

char32_t DecodeUtf8(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1)
        return lead;
    // 0x7F >> size keeps the lead's payload bits, 0x1F, 0x0F or 0x07 for two, three or four bytes.
    // For E2 82 AC this gives 2, then 0x82, then 0x20AC.
    char32_t code = lead & (0x7F >> sequence.size());
    for (std::size_t i = 1; i < sequence.size(); ++i)
        code = code << 6 | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return code;
}

char32_t Windows1252ToUnicode(unsigned char byte)
{
    // Bytes 0x80 to 0x9F; the five the code page leaves undefined keep their
    // code, as Windows converts them.
    static constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                          0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Bytes outside 0x80 to 0x9F have the same number as their code point.
    return byte >= 0x80 && byte < 0xA0 ? High[byte - 0x80] : byte;
}

std::string AnsiFallbackToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        const std::size_t length = Utf8SequenceLength(text, pos);
        // A lone byte 0xE9 that is not followed by continuation bytes becomes U+00E9, written as
        // C3 A9, so the output can outgrow the reserved size.
        if (byte < 0x80 || length > 1)
            out.append(text.substr(pos, length));
        else
            AppendUtf8(out, Windows1252ToUnicode(byte));
        pos += length;
    }
    return out;
}

} // namespace k4::platform
