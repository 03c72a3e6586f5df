#pragma once

namespace k4::demo {

// The demo's checks file (demo/K4Support.INI, built in; the package installs
// it too): components at, between and below their versions, one without a
// resource, one missing; files present and missing; a process that the demo
// script starts and one that never runs.
extern const char* const SampleChecksFile;

} // namespace k4::demo
