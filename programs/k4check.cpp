// k4check: the dashboard's check run for scripts and monitoring systems.
#include "app/MonitoringCheck.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace k4;
    const std::optional<MonitoringOptions> options =
        ParseMonitoringArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options || options->Help) {
        std::cout << MonitoringUsage();
        return options ? 0 : ExitUnknown;
    }
    const MonitoringResult result = RunMonitoringCheck(*options);
    std::cout << result.Output << std::flush;
    if (result.RunAbandoned)
        std::_Exit(result.ExitCode); // a blocked run thread cannot be stopped or joined
    return result.ExitCode;
}
