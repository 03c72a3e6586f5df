#pragma once
// Whole-file reads, atomic replacement and appends: for the INI files, the
// system's own log and every other file the system rewrites.
#include <string>
#include <string_view>

namespace k4::platform {

// Writes a file by way of a temporary file beside it, flushed, then renamed over
// it. Raises EInOutError naming the path when that fails.
void WriteFileAtomically(std::string_view path, std::string_view content);
// Copies a regular file the same way: the target never holds part of a copy.
// EFOpenError when the source cannot be read, EInOutError when the target
// cannot be written.
void CopyFileAtomically(std::string_view source, std::string_view target);
// The whole content of a file; EFOpenError when it cannot be read.
std::string ReadWholeFile(std::string_view path);
// Appends the text with one write, creating the file (mode 0644 less the
// umask) when missing. Returns 0 or the error number; a short write counts as
// a full disk.
int AppendToFile(const std::string& path, std::string_view text);

} // namespace k4::platform
