#pragma once
// k4check: the check run without a window, for scripts and monitoring systems.
// The output follows the monitoring plugin convention: a status line with
// performance data, then one line per row above OK; exit 0 OK, 1 WARNING,
// 2 CRITICAL, 3 UNKNOWN.
#include "model/dmK4Support.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace k4 {

constexpr int ExitUnknown = 3;

struct MonitoringOptions {
    std::string ChecksFile; // K4Support.INI beside the program
    int TimeoutSeconds = 30;
    std::string ReportFile; // empty: no report
    bool Help = false;
};

// The arguments after the program name; nothing for an unknown option or a
// missing or invalid value.
std::optional<MonitoringOptions> ParseMonitoringArguments(const std::vector<std::string>& args);
std::string MonitoringUsage();

struct MonitoringResult {
    int ExitCode = ExitUnknown;
    std::string Output; // each line ends with a line feed
    // The check run did not end in time and still runs: the process must end
    // without waiting for it (it cannot be stopped safely).
    bool RunAbandoned = false;
};

// The status of a completed run, from the worst result of all four data sets.
MonitoringResult MonitoringStatus(const TdataK4Support& data);
// UNKNOWN with the error's class and message.
MonitoringResult FailureStatus(std::exception_ptr error);

// Runs the check run on a worker thread and waits up to the time-out. Writes
// the report when asked, also after an error (with the rows filled so far),
// but not after a time-out, while the run still holds the data sets.
MonitoringResult RunMonitoringCheck(const MonitoringOptions& options);

} // namespace k4
