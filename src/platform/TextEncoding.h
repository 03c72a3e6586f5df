#pragma once
// Text files as Windows programs save them: with a byte order mark (UTF-8 or
// UTF-16), UTF-8 without one, or in the ANSI code page (Notepad's "ANSI").
// Inside the program text is UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace k4::platform {

enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Ansi };

struct DecodedText {
    std::string text; // UTF-8, without a byte order mark
    TextEncoding encoding;
};

// As the system reads a profile: a byte order mark decides; otherwise UTF-8
// when the bytes are valid UTF-8, else the ANSI code page.
DecodedText DecodeText(std::string_view bytes);
// The text in the encoding it was read in. A character the ANSI code page
// cannot hold makes an ANSI text UTF-16 LE with a byte order mark, which the
// system reads too: nothing is lost to a '?'.
std::string EncodeText(std::string_view utf8, TextEncoding encoding);

// The ANSI code page: the system's on Windows, Windows-1252 elsewhere.
std::string AnsiToUtf8(std::string_view ansi);
// Nothing when a character has no form in the code page.
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);
// Windows-1252, the ANSI code page of Western European Windows.
std::string Windows1252ToUtf8(std::string_view ansi);
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

} // namespace k4::platform
