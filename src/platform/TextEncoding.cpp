#include "platform/TextEncoding.h"

#include "platform/Convert.h"

namespace k4::platform {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
constexpr std::string_view Utf16BeBom = "\xFE\xFF";
constexpr char32_t Replacement = 0xFFFD;

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 1 && static_cast<unsigned char>(text[pos]) >= 0x80)
            return false;
        pos += length;
    }
    return true;
}

// The character at pos and its length; a byte that starts no valid sequence
// is one replacement character.
char32_t CharAt(std::string_view text, std::size_t pos, std::size_t& length)
{
    length = Utf8SequenceLength(text, pos);
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (length == 1)
        return lead < 0x80 ? lead : Replacement;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    return code;
}

std::string FromUtf16(std::string_view bytes, bool bigEndian)
{
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = Replacement; // a lone surrogate
        }
        AppendUtf8(out, code);
    }
    if (i < bytes.size())
        AppendUtf8(out, Replacement); // an odd last byte
    return out;
}

std::string ToUtf16(std::string_view utf8, bool bigEndian)
{
    std::string out(bigEndian ? Utf16BeBom : Utf16LeBom);
    const auto put = [&](char32_t unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    };
    for (std::size_t pos = 0, length = 0; pos < utf8.size(); pos += length) {
        const char32_t code = CharAt(utf8, pos, length);
        if (code < 0x10000) {
            put(code);
        } else {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return out;
}

} // namespace

DecodedText DecodeText(std::string_view bytes)
{
    if (bytes.starts_with(Utf8Bom))
        return {std::string(bytes.substr(Utf8Bom.size())), TextEncoding::Utf8Bom};
    if (bytes.starts_with(Utf16LeBom))
        return {FromUtf16(bytes.substr(Utf16LeBom.size()), false), TextEncoding::Utf16Le};
    if (bytes.starts_with(Utf16BeBom))
        return {FromUtf16(bytes.substr(Utf16BeBom.size()), true), TextEncoding::Utf16Be};
    if (IsValidUtf8(bytes))
        return {std::string(bytes), TextEncoding::Utf8};
    return {AnsiToUtf8(bytes), TextEncoding::Ansi};
}

std::string EncodeText(std::string_view utf8, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return std::string(utf8);
    case TextEncoding::Utf8Bom:
        return std::string(Utf8Bom) + std::string(utf8);
    case TextEncoding::Utf16Be:
        return ToUtf16(utf8, true);
    case TextEncoding::Ansi:
        if (auto ansi = Utf8ToAnsi(utf8))
            return std::move(*ansi);
        break;
    case TextEncoding::Utf16Le:
        break;
    }
    return ToUtf16(utf8, false);
}

std::string Windows1252ToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (const char c : ansi)
        AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0, length = 0; pos < utf8.size(); pos += length) {
        const char32_t code = CharAt(utf8, pos, length);
        int byte = code < 0x80 || (code >= 0xA0 && code < 0x100) ? static_cast<int>(code) : -1;
        for (int b = 0x80; byte < 0 && b < 0xA0; ++b)
            if (Windows1252ToUnicode(static_cast<unsigned char>(b)) == code)
                byte = b;
        if (byte < 0)
            return std::nullopt;
        out += static_cast<char>(byte);
    }
    return out;
}

} // namespace k4::platform
