#pragma once
// Files that must not exist yet: the key files, which are never replaced.
#include <string>
#include <string_view>

namespace k4 {

// Creates a file that must not exist yet, with the given mode. Raises
// EInOutError naming the path; a failed write leaves no file.
void WriteNewFile(const std::string& path, std::string_view content, unsigned mode);

} // namespace k4
