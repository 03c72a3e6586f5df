#pragma once
// Starting another program from an argument vector: the one command line
// Windows hands over is built so that the program's C runtime (and
// CommandLineToArgvW) splits it back into exactly these arguments.
#include "platform/Win32_win.h"

#include <string>
#include <vector>

namespace k4::platform {

// The command line for the program and its arguments, each quoted where it
// needs to be. A program name holding a '"' cannot be written and gives "".
std::wstring CommandLineFor(const std::string& program, const std::vector<std::string>& arguments);

// Starts the program (a path, or a name looked up as Windows looks it up) with
// flags for CreateProcessW, handles not inherited. Returns "" with started
// filled, or the reason it could not be started.
std::string StartProgram(const std::string& program, const std::vector<std::string>& arguments, DWORD flags,
                         PROCESS_INFORMATION& started);

} // namespace k4::platform
