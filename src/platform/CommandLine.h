#pragma once
// A program's arguments as UTF-8, taken from the system once at its start.
#include <string>
#include <vector>

namespace k4::platform {

// The arguments after the program's name. On Windows they come from the wide
// command line (argv holds them in the ANSI code page, which loses what it
// cannot hold); elsewhere they are argv's bytes as given.
std::vector<std::string> ProgramArguments(int argc, char** argv);

} // namespace k4::platform
