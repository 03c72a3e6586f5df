#pragma once
// The standard streams of command-line tools: the output written without
// buffering, for tools whose exit code depends on its delivery, and whether a
// person sits at a stream.
#include <string_view>

namespace k4::platform {

// Writes all of the text; 0, or the error number when that fails (a full
// disk, a reader that went away; a short write counts as a full disk). A
// closed pipe is an error only where SIGPIPE is ignored.
int WriteStandardOutput(std::string_view text);

// Makes a console show the programs' UTF-8 output as written (Windows gives
// a console the OEM code page); the console's code page is given back when the
// program ends. Elsewhere the terminal's own setting holds.
void UseUtf8Console();

enum class StandardStream { Input, Error };
// Whether the stream is a terminal (on Windows a console; the NUL device is none).
bool IsTerminal(StandardStream stream);

} // namespace k4::platform
