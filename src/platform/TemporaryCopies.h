#pragma once
// The named temporary copies a write puts beside its target before it renames
// one over it: ".k4write.PID-N.tmp".
#include <filesystem>

namespace k4::platform {

// A name for a temporary copy beside target, unique in this process. It does
// not grow with the target's name, so that a name of the longest length the
// file system allows can still be written.
std::filesystem::path TemporaryName(const std::filesystem::path& target);

// A writer killed between naming its copy and renaming it leaves the copy;
// the next write beside it removes those of writers that no longer run.
void RemoveOrphanedCopies(const std::filesystem::path& target);

} // namespace k4::platform
