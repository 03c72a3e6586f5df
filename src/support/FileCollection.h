#pragma once
// "Save files": what support needs to diagnose the upload chain, gathered into
// the collection folder beside report.xml.
#include <string>
#include <string_view>

namespace k4 {

// Writes the text to the file exactly, nothing added; replaces the file
// atomically. EInOutError when it cannot be written.
void WriteTextFile(std::string_view text, const std::string& path);

// Writes the three store texts, copies the queue index and the client's log
// files (replacing files of the same name, keeping the rest) and opens the
// folder with the desktop's program. A folder that cannot be made, a store or
// a write failure stops it before any copy; a copy that fails is only logged.
// Returns the folder.
std::string CollectFiles();

} // namespace k4
