#include "app/RunningProcess.h"

#include "checks/Requirements.h"

namespace k4 {

ProcessCheck RunningProcessCheck()
{
    return IsProcessRunning;
}

} // namespace k4
