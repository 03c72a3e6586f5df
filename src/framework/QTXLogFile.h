#pragma once
// Appending entries to a log file, shared by the text log and the structured
// logger stand-in.
#include <string>
#include <string_view>

namespace k4 {

// A log file moves aside once it is above this size.
constexpr long long LogFileSizeLimit = 1048576;

// Appends the line (which carries its own line end) in one write, creating the
// file. Appends of this process are serialised; O_APPEND keeps other
// processes' lines whole. EInOutError naming the path on failure.
void AppendLogLine(const std::string& path, std::string_view line);

} // namespace k4
