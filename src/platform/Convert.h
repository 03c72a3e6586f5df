#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace k4::platform {

// Integers the way the Windows runtime reads them: optional blanks, a sign,
// then decimal digits, or hexadecimal after "$", "0x" or "0X" (up to 32 bits,
// so "$FFFFFFFF" is -1). Anything else, or a value outside 32 bits, does not
// convert.
std::optional<int32_t> TryStrToInt(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t def);
// Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(std::string_view text);

std::string IntToStr(int64_t value);

// Letters a to z to upper case; every other byte unchanged.
// Only the ASCII letters change case: the installation's names are compared
// as the Windows file system compares them for plain letters.
inline char UpperCaseAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char LowerCaseAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);
// The system's words about an error, to follow a colon in a sentence of ours:
// "Permission denied" becomes "permission denied".
std::string LowerCaseFirst(std::string_view text);
// Removes leading and trailing characters of code 32 or less.
std::string Trim(std::string_view text);

// Cuts a UTF-8 text to at most maxChars characters, never inside a character.
std::string CutToChars(std::string_view text, std::size_t maxChars);
std::size_t CharCount(std::string_view utf8);
// Bytes of the character starting at pos (pos < size): the length of a valid
// UTF-8 sequence, or 1 for a byte that does not start one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);
// The code point of one valid sequence, as Utf8SequenceLength delimits it.
char32_t DecodeUtf8(std::string_view sequence);
// The text as valid UTF-8: valid sequences are kept, every other byte is read
// as Windows-1252, the code page that the installation's files come from.
std::string AnsiFallbackToUtf8(std::string_view text);
// The character a byte of Windows-1252 stands for.
char32_t Windows1252ToUnicode(unsigned char byte);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code);

} // namespace k4::platform
