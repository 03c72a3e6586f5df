// k4check: the dashboard's check run for scripts and monitoring systems.
#include "app/MonitoringCheck.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <unistd.h>

namespace {

// Writes all of the text to stdout; the error number when that fails (a full
// disk, a reader that went away).
int WriteOutput(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : ENOSPC;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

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
    std::signal(SIGPIPE, SIG_IGN);
    const MonitoringOptions options = ParseMonitoringArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.Error.empty())
        return Finish(WriteOutput(UnknownStatus(options.Error).Output + MonitoringUsage()), ExitUnknown);
    if (options.Help)
        return Finish(WriteOutput(MonitoringUsage()), 0);
    // The output is written as it is made; the first failed write is reported.
    int writeError = 0;
    const MonitoringResult result =
        RunMonitoringCheck(options, Dashboard::StandardSteps(), [&writeError](std::string_view piece) {
            if (writeError == 0)
                writeError = WriteOutput(piece);
        });
    const int exitCode = Finish(writeError, result.ExitCode);
    if (result.RunAbandoned)
        std::_Exit(exitCode); // a blocked run thread cannot be stopped or joined
    return exitCode;
}
