#pragma once
// k4check: the check run without a window, for scripts and monitoring systems.
// The output follows the monitoring plugin conventions: a status line with
// performance data, then one line per row above OK, most severe first; exit
// 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN. The same run can be written as a
// Prometheus text exposition for a node exporter's textfile collector.
#include "app/Dashboard.h"
#include "app/ThresholdRange.h"
#include "model/dmK4Support.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace k4 {

constexpr int ExitUnknown = 3;
// Nagios keeps about 8 KB of a plugin's output; the rest would be lost unseen.
constexpr std::size_t MaxPluginOutput = 8000;

enum class MonitoringFormat { Plugin, Prometheus };

struct MonitoringOptions {
    std::string ChecksFile; // K4Support.INI beside the program
    int TimeoutSeconds = 30;
    std::string ReportFile; // empty: no report
    Thresholds OnProblems;  // -w / -c
    Thresholds OnWarnings;  // --warning-warnings / --critical-warnings
    // The same on one page's count ("-c tasks=0"), by its performance label.
    std::map<std::string, Thresholds> OnPageProblems;
    std::map<std::string, Thresholds> OnPageWarnings;
    int MaxLines = -1; // detail lines; -1: as many as fit
    MonitoringFormat Format = MonitoringFormat::Plugin;
    std::string OutputFile;   // the format's text replaces this file; empty: stdout
    std::string HtmlFile;     // empty: no report.html
    std::string BundleFolder; // empty: no support bundle
    bool Obfuscate = false;   // the bundle's names replaced by pseudonyms
    bool Help = false;
    bool Version = false;
    std::string Error; // what was wrong with the arguments; empty when nothing

    bool HasThresholds() const;
};

// The arguments after the program name; Error says what was wrong with an
// unknown option or a missing or invalid value.
MonitoringOptions ParseMonitoringArguments(const std::vector<std::string>& args);
std::string MonitoringUsage();

// A row above OK. Its texts stay in the run's data sets and are read as a
// line is written: the plugin output shows a few dozen of many thousand.
struct MonitoredRow {
    int Result = 0; // 1 warning, 2 problem
    int Page = 0;   // Configuration, Events, Tasks, Logging
    int Row = 0;    // in that page's data set
};

// The rows of one page and how many of them are problems and warnings.
struct PageCount {
    int Rows = 0;
    int Problems = 0;
    int Warnings = 0;
};

// What one run found, from which every output is written, so that they agree.
struct MonitoringSummary {
    int State = ExitUnknown;
    std::string Unknown;          // why the state is UNKNOWN; empty otherwise
    bool Counted = false;         // the run ended: the counts below mean something
    std::vector<PageCount> Pages; // Configuration, Events, Tasks, Logging
    int Problems = 0;
    int Warnings = 0;
    std::shared_ptr<const TdataK4Support> Data; // the rows the alerts name
    std::vector<MonitoredRow> Alerts;           // most severe first, each page in its data set's order
    double Seconds = 0;                         // the run's own time
    std::int64_t FinishedAt = 0;                // seconds since 1970
    std::string FilesWritten;                   // lines naming the bundle written, for the plugin output's end
};

// The summary of a completed run: the state from the thresholds when any is
// given, else from the worst result; UNKNOWN when all four data sets are
// empty, since then nothing was checked. The summary keeps the data alive.
MonitoringSummary SummarizeRun(std::shared_ptr<const TdataK4Support> data, const MonitoringOptions& options);
// UNKNOWN with the text, e.g. what was wrong with the arguments.
MonitoringSummary UnknownSummary(const std::string& text);
// UNKNOWN with the error's class and message.
MonitoringSummary FailureSummary(const std::exception_ptr& error);

// The standard output for arguments that are wrong: UNKNOWN with what was
// wrong, and the usage text unless the output is an exposition.
std::string ArgumentErrorOutput(const MonitoringOptions& options);
// The standard output of a run that does not end in time, made before the
// run: the deadline that ends the process cannot make it then.
std::string TimedOutOutput(const MonitoringOptions& options);

// Where output goes piece by piece as it is made.
using OutputSink = std::function<void(std::string_view piece)>;

// The status line, then the detail lines, cut at maxLines (-1: no limit) with
// a closing "… and N more" line, then the lines naming the files written. The
// whole stays within MaxPluginOutput: the status line's text and every other
// line are shortened, and detail lines that do not fit are left out.
std::string PluginOutput(const MonitoringSummary& summary, const MonitoringOptions& options);
// The same written line by line as it is made.
void WritePluginOutput(const MonitoringSummary& summary, const MonitoringOptions& options, const OutputSink& sink);
// The summary for a node exporter's textfile collector, in every state; what
// the plugin output says in words besides the counts goes into comments.
std::string PrometheusMetrics(const MonitoringSummary& summary);
void WritePrometheusMetrics(const MonitoringSummary& summary, const OutputSink& sink);

struct MonitoringResult {
    int ExitCode = ExitUnknown;
    std::string Output; // for the standard output; each line ends with a line feed
};

// Runs the check run and writes the report and the output file when asked
// (the report also after an error, with the rows filled so far); a checks
// file that does not exist or cannot be read whole is UNKNOWN without a run.
// No time limit: the caller ends the process when it takes too long.
MonitoringResult RunMonitoringCheck(const MonitoringOptions& options);
// With another list of steps (tests).
MonitoringResult RunMonitoringCheck(const MonitoringOptions& options, std::vector<CheckStep> steps);
// The same in two halves, so that a caller can stop its clock before the
// output: the run (and the output file when asked) ...
MonitoringSummary RunMonitoringChecks(const MonitoringOptions& options, std::vector<CheckStep> steps);
// ... then what goes to the standard output, written through the sink in
// pieces of some 64 KB as it is made. Returns the exit code.
int WriteMonitoringOutput(const MonitoringSummary& summary, const MonitoringOptions& options, const OutputSink& sink);

} // namespace k4
