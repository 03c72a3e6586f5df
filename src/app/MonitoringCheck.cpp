#include "app/MonitoringCheck.h"

#include "app/Dashboard.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "support/SupportReport.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace k4 {

namespace {

// A page of the dashboard as k4check lists it: each row above OK as
// "<Title>: <name> - <first line of detail>".
struct MonitoredPage {
    const char* Title;
    const char* Label; // of the performance data
    DataSet TdataK4Support::*Rows;
    int Result;
    int Name;
    int SubName; // joined to the name with "/"; -1 for none
    int Detail;
};

const MonitoredPage Pages[] = {
    {"Configuration", "checks", &TdataK4Support::cdsHealthCheck, HealthCheckField::TestResult,
     HealthCheckField::TestName, -1, HealthCheckField::TestResultText},
    {"Events", "events", &TdataK4Support::cdsEvents, EventField::RESULT, EventField::PROJECT,
     EventField::REPORTNAME, EventField::TEXT},
    {"Tasks", "tasks", &TdataK4Support::cdsTasks, TaskField::RESULT, TaskField::PROJECT,
     TaskField::REPORTNAME, TaskField::TEXT},
    {"Logging", "logs", &TdataK4Support::cdsLogging, LogField::Result, LogField::Name, -1,
     LogField::Text},
};

const char* const StateNames[] = {"OK", "WARNING", "CRITICAL", "UNKNOWN"};

// One line of plugin output: a monitoring system reads a '|' as the start of
// performance data.
std::string PluginText(std::string_view text)
{
    std::string line(text.substr(0, text.find_first_of("\r\n")));
    std::replace(line.begin(), line.end(), '|', '/');
    return line;
}

// "[Problem] Configuration: K4Client - Not running"
std::string RowLine(const MonitoredPage& page, const DataSet& data, int row, bool problem)
{
    std::string name = data.Text(row, page.Name);
    if (page.SubName >= 0)
        name += "/" + data.Text(row, page.SubName);
    return std::string(problem ? "[Problem] " : "[Warning] ") + page.Title + ": " + PluginText(name) + " - " +
           PluginText(data.Text(row, page.Detail)) + "\n";
}

std::string Counted(int count, const std::string& noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::optional<int> PositiveNumber(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1)
        return std::nullopt;
    return value;
}

// What the worker thread and the waiting thread share; the worker keeps it
// alive when it is abandoned.
struct MonitoringRun {
    MonitoringRun(const std::string& checksFile, std::vector<CheckStep> steps)
        : dashboard(data, {checksFile}, std::move(steps))
    {
    }
    TdataK4Support data;
    Dashboard dashboard;
    NullCheckRunView view;
    std::promise<void> done;
};

} // namespace

MonitoringOptions ParseMonitoringArguments(const std::vector<std::string>& args)
{
    MonitoringOptions options;
    auto refuse = [&](const std::string& error) {
        options.Error = error;
        return options;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help") {
            options.Help = true;
            continue;
        }
        if (option != "--checks" && option != "--report" && option != "--timeout")
            return refuse("unknown argument '" + option + "'");
        if (i + 1 >= args.size() || args[i + 1].empty())
            return refuse(option + " needs a value");
        const std::string& value = args[++i];
        if (option == "--checks") {
            options.ChecksFile = value;
        } else if (option == "--report") {
            options.ReportFile = value;
        } else {
            const std::optional<int> seconds = PositiveNumber(value);
            if (!seconds)
                return refuse("--timeout needs a whole number of seconds above 0, not '" + value + "'");
            options.TimeoutSeconds = *seconds;
        }
    }
    if (options.ChecksFile.empty())
        options.ChecksFile = DefaultChecksFile();
    return options;
}

std::string MonitoringUsage()
{
    return "Usage: k4check [--checks FILE] [--timeout SECONDS] [--report FILE]\n"
           "Runs the checks of the K4 support dashboard without a window and reports\n"
           "the result: exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN.\n"
           "  --checks FILE      the checks file (default: K4Support.INI beside k4check)\n"
           "  --timeout SECONDS  give up after this many seconds (default: 30)\n"
           "  --report FILE      also write the support report to FILE (- for stdout)\n"
           "  --help             show this text\n";
}

MonitoringResult MonitoringStatus(const TdataK4Support& data)
{
    MonitoringResult result;
    result.ExitCode = WriteMonitoringStatus(data, [&result](std::string_view piece) { result.Output += piece; });
    return result;
}

// The status line needs the counts, so the rows are counted first and their
// lines made afterwards, as they are written.
int WriteMonitoringStatus(const TdataK4Support& data, const OutputSink& sink)
{
    int problems = 0;
    int warnings = 0;
    int rows = 0;
    std::string counts;
    for (const MonitoredPage& page : Pages) {
        const DataSet& set = data.*page.Rows;
        rows += set.RecordCount();
        counts += " '" + std::string(page.Label) + "'=" + std::to_string(set.RecordCount());
        for (int row = 0; row < set.RecordCount(); ++row) {
            const int32_t result = set.Integer(row, page.Result);
            if (result > rsOK)
                (result >= rsProblem ? problems : warnings) += 1;
        }
    }
    const std::string performance =
        " |" + counts + " 'problems'=" + std::to_string(problems) + " 'warnings'=" + std::to_string(warnings) + "\n";
    // Green for an installation where nothing was found would hide it.
    const std::string nothing = "nothing was checked: no requirements, rules, tasks or log files were found";
    if (rows == 0) {
        sink("K4 UNKNOWN - " + nothing + performance);
        return ExitUnknown;
    }
    const int state = problems > 0 ? 2 : warnings > 0 ? 1 : 0;
    std::string pending = "K4 " + std::string(StateNames[state]) + " - " + Counted(problems, "problem") + ", " +
                          Counted(warnings, "warning") + performance;
    constexpr std::size_t Piece = 64 * 1024;
    for (const MonitoredPage& page : Pages) {
        const DataSet& set = data.*page.Rows;
        for (int row = 0; row < set.RecordCount(); ++row) {
            const int32_t result = set.Integer(row, page.Result);
            if (result <= rsOK)
                continue;
            pending += RowLine(page, set, row, result >= rsProblem);
            if (pending.size() >= Piece) {
                sink(pending);
                pending.clear();
            }
        }
    }
    sink(pending);
    return state;
}

MonitoringResult FailureStatus(std::exception_ptr error)
{
    std::string what = "Exception: unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = ExceptionClassName(e) + ": " + e.what();
    } catch (...) {
    }
    return UnknownStatus(what);
}

MonitoringResult UnknownStatus(const std::string& text)
{
    return {ExitUnknown, "K4 UNKNOWN - " + PluginText(text) + "\n"};
}

MonitoringResult RunMonitoringCheck(const MonitoringOptions& options)
{
    return RunMonitoringCheck(options, Dashboard::StandardSteps());
}

MonitoringResult RunMonitoringCheck(const MonitoringOptions& options, std::vector<CheckStep> steps)
{
    std::string output;
    MonitoringResult result =
        RunMonitoringCheck(options, std::move(steps), [&output](std::string_view piece) { output += piece; });
    result.Output = std::move(output);
    return result;
}

namespace {

MonitoringResult Written(MonitoringResult result, const OutputSink& sink)
{
    sink(result.Output);
    result.Output.clear();
    return result;
}

} // namespace

MonitoringResult RunMonitoringCheck(const MonitoringOptions& options, std::vector<CheckStep> steps,
                                    const OutputSink& sink)
{
    // The window shows no rows then; a monitoring system must not show green.
    if (!platform::FileExists(options.ChecksFile)) {
        std::error_code ec;
        const bool other = std::filesystem::exists(platform::ResolvePath(options.ChecksFile), ec);
        return Written(UnknownStatus((other ? "checks file is not a regular file: " : "checks file not found: ") +
                                     options.ChecksFile),
                       sink);
    }
    auto run = std::make_shared<MonitoringRun>(options.ChecksFile, std::move(steps));
    std::future<void> finished = run->done.get_future();
    std::thread worker([run] {
        try {
            run->dashboard.RunChecks(run->view);
            run->done.set_value();
        } catch (...) {
            run->done.set_exception(std::current_exception());
        }
    });
    if (finished.wait_for(std::chrono::seconds(options.TimeoutSeconds)) != std::future_status::ready) {
        worker.detach();
        return Written({ExitUnknown,
                        "K4 UNKNOWN - check run timed out after " + std::to_string(options.TimeoutSeconds) + " s\n",
                        true},
                       sink);
    }
    worker.join();
    std::exception_ptr error;
    try {
        finished.get();
    } catch (...) {
        error = std::current_exception();
    }
    if (!options.ReportFile.empty()) {
        try {
            // "-" is the standard output, written in place before the status.
            const std::string report = options.ReportFile == "-" ? "/dev/stdout" : options.ReportFile;
            WriteSupportReport(run->dashboard, run->data, report);
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        return Written(FailureStatus(error), sink);
    MonitoringResult result;
    result.ExitCode = WriteMonitoringStatus(run->data, sink);
    return result;
}

} // namespace k4
