#pragma once
// Running another program and waiting for it: by argument vector, never
// through a shell, so no text can change what runs.
#include <optional>
#include <string>
#include <vector>

namespace k4::platform {

// Starts the program (a path, or a name looked up on PATH) with the arguments
// and waits up to timeoutMs for it to end. Returns its exit code (128 plus the
// signal when a signal ended it), or nothing when the time ran out: the
// program runs in a process group of its own, and the whole group (the
// programs it started too) is then killed; the program is reaped. EFOpenError
// when it cannot be started.
std::optional<int> RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                                     int timeoutMs);

} // namespace k4::platform
