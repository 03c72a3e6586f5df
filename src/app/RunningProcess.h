#pragma once
// Whether a process runs, found as the installation checks find it: the Tasks
// page asks it before it abandons a job.
#include "upload/Tasks.h"

namespace k4 {

ProcessCheck RunningProcessCheck();

} // namespace k4
