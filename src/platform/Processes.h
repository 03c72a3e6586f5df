#pragma once
#include <string>
#include <vector>

namespace k4::platform {

// Executable file names of the running processes, from /proc: the name of the
// exe link, else the first word of the command line after its last '\' or '/'.
// Empty when no snapshot can be taken.
std::vector<std::string> ProcessSnapshot();

} // namespace k4::platform
