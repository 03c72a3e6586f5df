// k4check: the dashboard's check run for scripts and monitoring systems.
#include "app/MonitoringCheck.h"
#include "platform/CommandLine.h"
#include "platform/ProcessDeadline.h"
#include "platform/StandardOutput.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <string_view>

namespace {

// A monitoring system that gets no output must not read the exit code as a
// verdict on the installation: a failed write is UNKNOWN, said on stderr.
int Finish(int error, int exitCode)
{
    if (error != 0) {
        std::cerr << "K4 UNKNOWN - cannot write the output: " << std::strerror(error) << "\n";
        return k4::ExitUnknown;
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace k4;
    // A closed pipe is a write error to report, not a silent death.
#ifdef SIGPIPE // Windows has none: a write to a closed pipe fails there anyway.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    platform::UseUtf8Console();
    const MonitoringOptions options = ParseMonitoringArguments(platform::ProgramArguments(argc, argv));
    // Asking for help or the version is no verdict either.
    if (!options.Error.empty())
        return Finish(platform::WriteStandardOutput(ArgumentErrorOutput(options)), ExitUnknown);
    if (options.Help)
        return Finish(platform::WriteStandardOutput(MonitoringUsage()), ExitUnknown);
    if (options.Version)
        return Finish(platform::WriteStandardOutput("k4check " K4_PRODUCT_VERSION "\n"), ExitUnknown);
    // Whatever the run is blocked on (a hung network share, a pipe where a file
    // should be, a held lock), the monitoring system hears by the time-out.
    platform::ProcessDeadline deadline(std::chrono::seconds(options.TimeoutSeconds), TimedOutOutput(options),
                                       ExitUnknown);
    const MonitoringSummary summary = RunMonitoringChecks(options, Dashboard::StandardSteps());
    deadline.Disarm();
    // Written as it is made; the first failed write is reported.
    int error = 0;
    const int exitCode = WriteMonitoringOutput(summary, options, [&error](std::string_view piece) {
        if (error == 0)
            error = platform::WriteStandardOutput(piece);
    });
    return Finish(error, exitCode);
}
