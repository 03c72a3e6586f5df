#pragma once
// The standard output written without buffering, for command-line tools whose
// exit code depends on their output having been delivered.
#include <string_view>

namespace k4::platform {

// Writes all of the text; 0, or the error number when that fails (a full
// disk, a reader that went away; a short write counts as a full disk). A
// closed pipe is an error only where SIGPIPE is ignored.
int WriteStandardOutput(std::string_view text);

} // namespace k4::platform
