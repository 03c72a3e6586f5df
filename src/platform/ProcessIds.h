#pragma once
// Process ids, for names that say which process made a file.
#include <cstdint>

namespace k4::platform {

uint32_t CurrentProcessId();
// True only when no process of that id runs (any more).
bool ProcessHasEnded(uint32_t pid);

} // namespace k4::platform
