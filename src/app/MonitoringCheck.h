#pragma once
// k4check: the check run without a window, for scripts and monitoring systems.
// The output follows the monitoring plugin convention: a status line with
// performance data, then one line per row above OK; exit 0 OK, 1 WARNING,
// 2 CRITICAL, 3 UNKNOWN.
#include "app/Dashboard.h"
#include "model/dmK4Support.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace k4 {

constexpr int ExitUnknown = 3;

struct MonitoringOptions {
    std::string ChecksFile; // K4Support.INI beside the program
    int TimeoutSeconds = 30;
    std::string ReportFile; // empty: no report
    bool Help = false;
    std::string Error; // what was wrong with the arguments; empty when nothing
};

// The arguments after the program name; Error says what was wrong with an
// unknown option or a missing or invalid value.
MonitoringOptions ParseMonitoringArguments(const std::vector<std::string>& args);
std::string MonitoringUsage();

struct MonitoringResult {
    int ExitCode = ExitUnknown;
    std::string Output; // each line ends with a line feed
    // The check run did not end in time and still runs: the process must end
    // without waiting for it (it cannot be stopped safely).
    bool RunAbandoned = false;
};

// Where output goes piece by piece as it is made.
using OutputSink = std::function<void(std::string_view piece)>;

// The status of a completed run, from the worst result of all four data sets;
// UNKNOWN when all four are empty, since then nothing was checked.
MonitoringResult MonitoringStatus(const TdataK4Support& data);
// The same written through the sink as it is made, in pieces of some 64 KB:
// the lines of a large practice are never held whole. The exit code.
int WriteMonitoringStatus(const TdataK4Support& data, const OutputSink& sink);
// UNKNOWN with the error's class and message.
MonitoringResult FailureStatus(std::exception_ptr error);
// UNKNOWN with the text, e.g. what was wrong with the arguments.
MonitoringResult UnknownStatus(const std::string& text);

// Runs the check run on a worker thread and waits up to the time-out; a
// checks file that does not exist is UNKNOWN without a run. Writes
// the report when asked, also after an error (with the rows filled so far),
// but not after a time-out, while the run still holds the data sets.
MonitoringResult RunMonitoringCheck(const MonitoringOptions& options);
// With another list of steps (tests).
MonitoringResult RunMonitoringCheck(const MonitoringOptions& options, std::vector<CheckStep> steps);
// Writing the output through the sink as it is made; Output stays empty.
MonitoringResult RunMonitoringCheck(const MonitoringOptions& options, std::vector<CheckStep> steps,
                                    const OutputSink& sink);

} // namespace k4
