/*
 * Tests the k4check monitoring path: ParseMonitoringArguments turns the command line into
 * MonitoringOptions, SummarizeRun reduces the four data sets (checks, events, tasks, logging) to a
 * MonitoringSummary whose State runs 0 OK, 1 warning, 2 critical, 3 unknown, and PluginOutput,
 * PrometheusMetrics and WriteMonitoringOutput render that summary. UnknownSummary, FailureSummary,
 * TimedOutOutput and ArgumentErrorOutput cover runs that give no counts. Helpers build rows into a
 * TdataK4Support, and Output chains summarizing and plugin rendering. On POSIX systems the built
 * k4check program is also run as a child process with a redirected Program Files, Windows and Temp
 * folder.
 */
#include "app/MonitoringCheck.h"

#include "Commands.h"
#include "RulesStore.h"
#include "TempDir.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <regex>

#ifndef _WIN32
// Declared by hand so that posix_spawn can pass the test's own environment, including the
// ScopedEnv values, to k4check.
extern char** environ;
#endif

namespace k4 {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;

TEST(MonitoringArguments, OptionsAndTheirValues)
{
    // Long options with their values as separate arguments. No -w, -c, -W or -C is given, so
    // HasThresholds is false.
    auto options = ParseMonitoringArguments({"--checks", "/etc/k4.ini", "--timeout", "5", "--report", "/tmp/r.xml"});
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.ChecksFile, "/etc/k4.ini");
    EXPECT_EQ(options.TimeoutSeconds, 5);
    EXPECT_EQ(options.ReportFile, "/tmp/r.xml");
    EXPECT_FALSE(options.Help);
    EXPECT_FALSE(options.HasThresholds());

    // With no arguments: the checks file is named K4Support.INI, the time-out is 30 s, MaxLines is
    // -1 (no count limit, leaving only the size cap used further down) and the format is the
    // plugin text.
    options = ParseMonitoringArguments({});
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(std::filesystem::path(options.ChecksFile).filename(), "K4Support.INI");
    EXPECT_EQ(options.TimeoutSeconds, 30);
    EXPECT_EQ(options.ReportFile, "");
    EXPECT_EQ(options.MaxLines, -1);
    EXPECT_EQ(options.Format, MonitoringFormat::Plugin);

    // Short forms, values attached, and the rest of the options.
    options = ParseMonitoringArguments({"-f", "a.ini", "-t7", "-w", "0", "-c10:", "--warning-warnings=~:3", "-C",
                                        "@1:2", "-l", "0", "--format=prometheus", "-o", "k4.prom", "-r-"});
    // Values attached directly ("-t7", "-c10:", "-r-") and after "=" are read the same as separate
    // ones. Each range keeps its text as given.
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.ChecksFile, "a.ini");
    EXPECT_EQ(options.TimeoutSeconds, 7);
    // -w and -c set OnProblems, while -W (--warning-warnings) and -C (--critical-warnings) set
    // OnWarnings.
    EXPECT_EQ(options.OnProblems.Warning->Text, "0");
    EXPECT_EQ(options.OnProblems.Critical->Text, "10:");
    EXPECT_EQ(options.OnWarnings.Warning->Text, "~:3");
    // A leading "@" marks the range as alerting inside it rather than outside.
    EXPECT_TRUE(options.OnWarnings.Critical->Inside);
    EXPECT_EQ(options.MaxLines, 0);
    EXPECT_EQ(options.Format, MonitoringFormat::Prometheus);
    EXPECT_EQ(options.OutputFile, "k4.prom");
    EXPECT_EQ(options.ReportFile, "-");
    EXPECT_TRUE(options.HasThresholds());
    EXPECT_TRUE(ParseMonitoringArguments({"--help"}).Help);
    EXPECT_TRUE(ParseMonitoringArguments({"-h"}).Help);
    EXPECT_TRUE(ParseMonitoringArguments({"-V"}).Version);
    EXPECT_TRUE(ParseMonitoringArguments({"--version"}).Version);
}

TEST(MonitoringArguments, UnknownOrInvalidArgumentsSayWhatWasWrong)
{
    // The shared start of every time-out message; each case appends the rejected value in quotes.
    const std::string timeout = "--timeout needs a whole number of seconds above 0, not ";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--verbose"}, "unknown argument '--verbose'"},
        {{"-x"}, "unknown argument '-x'"},
        {{"-"}, "unknown argument '-'"},
        {{"checks.ini"}, "unknown argument 'checks.ini'"},
        {{"--checks"}, "--checks needs a value"},
        {{"--checks", ""}, "--checks needs a value"},
        {{"--checks="}, "--checks needs a value"},
        {{"--timeout"}, "--timeout needs a value"},
        {{"-t"}, "-t needs a value"},
        {{"--timeout", "0"}, timeout + "'0'"},
        {{"--timeout", "-5"}, timeout + "'-5'"},
        {{"-t", "ten"}, timeout + "'ten'"},
        {{"--timeout", "5s"}, timeout + "'5s'"},
        {{"--timeout", "$10"}, timeout + "'$10'"},
        {{"--report"}, "--report needs a value"},
        {{"-w", "5:1"}, "--warning: not a range: '5:1' (its start is above its end)"},
        {{"--critical=x"}, "--critical: not a range: 'x' (use N, N:, ~:N, N:M or @N:M, e.g. 10 or 10:20)"},
        {{"-W", "ten"}, "--warning-warnings: not a range: 'ten' (use N, N:, ~:N, N:M or @N:M, e.g. 10 or 10:20)"},
        {{"-C", "2:1"}, "--critical-warnings: not a range: '2:1' (its start is above its end)"},
        {{"--max-lines", "-1"}, "--max-lines needs a whole number of 0 or more, not '-1'"},
        {{"--format", "json"}, "--format is nagios or prometheus, not 'json'"},
        {{"--help=yes"}, "--help takes no value"},
        {{"-Vx"}, "-V takes no value"},
        {{"-c", "tests=0"}, "--critical: no page 'tests' (use checks, events, tasks or logs)"},
        {{"-W", "logs="}, "--warning-warnings: not a range: '' (use N, N:, ~:N, N:M or @N:M, e.g. 10 or 10:20)"},
        {{"-w", "x", "--frobnicate"}, "--warning: not a range: 'x' (use N, N:, ~:N, N:M or @N:M, e.g. 10 or 10:20)"},
    };
    // An empty value counts as no value, a lone "-" or a bare word is an unknown argument, and a
    // page prefix must be checks, events, tasks or logs. When several arguments are wrong, the
    // first one's message is kept. args[0] names the failing case.
    for (const auto& [args, error] : cases)
        EXPECT_EQ(ParseMonitoringArguments(args).Error, error) << args[0];
    // Read on after the first error, so that it is said in the format asked for.
    EXPECT_EQ(ParseMonitoringArguments({"-w", "x", "-F", "prometheus"}).Format, MonitoringFormat::Prometheus);
}

// Inserts a record, then sets each named field. Fields not named keep whatever the data set gives
// a new record.
void AddRow(DataSet& data, std::initializer_list<std::pair<const char*, FieldValue>> values)
{
    data.Insert();
    for (const auto& [name, value] : values)
        data.SetField(name, value);
}

// Each page's problems and warnings in the performance data, without ranges:
// checks, events, tasks, logs.
std::string PageData(const std::vector<std::pair<int, int>>& counts = {{0, 0}, {0, 0}, {0, 0}, {0, 0}})
{
    // For each page, in the order checks, events, tasks, logs, this builds two entries with no
    // warning or critical range and a minimum of 0. For example, {1, 0} for checks gives "
    // 'checks_problems'=1;;;0; 'checks_warnings'=0;;;0;". counts must hold at least four pairs,
    // since they are indexed without a check.
    std::string data;
    const char* const labels[] = {"checks", "events", "tasks", "logs"};
    for (std::size_t page = 0; page < 4; ++page)
        data += " '" + std::string(labels[page]) + "_problems'=" + std::to_string(counts[page].first) + ";;;0; '" +
                labels[page] + "_warnings'=" + std::to_string(counts[page].second) + ";;;0;";
    return data;
}

std::string Output(const std::shared_ptr<TdataK4Support>& data, const MonitoringOptions& options = {})
{
    // SummarizeRun and PluginOutput get the same options, so thresholds affect both the state and
    // the ranges shown in the performance data.
    return PluginOutput(SummarizeRun(data, options), options);
}

TEST(MonitoringStatus, WorstResultDecidesAndEveryRowAboveOkIsListedMostSevereFirst)
{
    const auto data = std::make_shared<TdataK4Support>();
    // Without thresholds, the overall entries carry defaults: 'problems' has critical 0 and
    // 'warnings' has warning 0. So any problem is critical and any warning is a warning.
    AddRow(data->cdsHealthCheck, {{"TestName", "Fine"}, {"TestResultText", "Present"}, {"TestResult", 0}});
    MonitoringSummary summary = SummarizeRun(data, {});
    EXPECT_EQ(summary.State, 0);
    EXPECT_EQ(Output(data), "K4 OK - 0 problems, 0 warnings | 'checks'=1 'events'=0 'tasks'=0 'logs'=0 "
                            "'problems'=0;;0;0; 'warnings'=0;0;;0;" +
                                PageData() + " 'time'=0.000s\n");

    // A result of -1 is counted in 'checks' but as neither problem nor warning, and is not listed.
    // Only the log row makes the run a warning.
    AddRow(data->cdsHealthCheck, {{"TestName", "Odd"}, {"TestResultText", "?"}, {"TestResult", -1}});
    AddRow(data->cdsLogging, {{"Name", "a.log"}, {"Text", "/pf/a.log"}, {"Result", 1}});
    EXPECT_EQ(SummarizeRun(data, {}).State, 1);
    EXPECT_EQ(Output(data), "K4 WARNING - 0 problems, 1 warning | 'checks'=2 'events'=0 'tasks'=0 'logs'=1 "
                            "'problems'=0;;0;0; 'warnings'=1;0;;0;" +
                                PageData({{0, 0}, {0, 0}, {0, 0}, {0, 1}}) +
                                " 'time'=0.000s\n"
                                "[Warning] Logging: a.log - /pf/a.log\n");

    // The whole reason, its lines joined.
    AddRow(data->cdsEvents, {{"PROJECT", "Proj"},
                             {"REPORTNAME", "Monthly"},
                             {"TEXT", "No key file | key1\r\nSecond line\n\nThird"},
                             {"RESULT", 2}});
    // Event and task rows are listed as PROJECT/REPORTNAME. In the event text, "|" becomes "/"
    // because "|" would start performance data in plugin output, and line breaks, \r\n included,
    // are joined with "; " with empty lines dropped.
    AddRow(data->cdsTasks, {{"PROJECT", "Proj"}, {"REPORTNAME", "Weekly"}, {"TEXT", "Stalled"}, {"RESULT", 1}});
    AddRow(data->cdsHealthCheck, {{"TestName", "K4Client"}, {"TestResultText", "Not running"}, {"TestResult", 2}});
    EXPECT_EQ(SummarizeRun(data, {}).State, 2);
    // Problems are listed before warnings, and within each severity the pages follow the order
    // Configuration, Events, Tasks, Logging.
    EXPECT_EQ(Output(data), "K4 CRITICAL - 2 problems, 2 warnings | 'checks'=3 'events'=1 'tasks'=1 'logs'=1 "
                            "'problems'=2;;0;0; 'warnings'=2;0;;0;" +
                                PageData({{1, 0}, {1, 0}, {0, 1}, {0, 1}}) +
                                " 'time'=0.000s\n"
                                "[Problem] Configuration: K4Client - Not running\n"
                                "[Problem] Events: Proj/Monthly - No key file / key1; Second line; Third\n"
                                "[Warning] Tasks: Proj/Weekly - Stalled\n"
                                "[Warning] Logging: a.log - /pf/a.log\n");
}

// Problems and warnings rows, in that order on the Configuration page.
std::shared_ptr<TdataK4Support> WithRows(int problems, int warnings, const std::string& reason = "Missing")
{
    // The first `problems` rows get result 2 and the rest get 1, named "File 0", "File 1" and so
    // on.
    auto rows = std::make_shared<TdataK4Support>();
    for (int i = 0; i < problems + warnings; ++i)
        AddRow(rows->cdsHealthCheck, {{"TestName", "File " + std::to_string(i)},
                                      {"TestResultText", reason},
                                      {"TestResult", i < problems ? 2 : 1}});
    return rows;
}

MonitoringOptions WithArguments(const std::vector<std::string>& args)
{
    // A parse error here would make a threshold case pass or fail for the wrong reason, so it is
    // reported at once.
    MonitoringOptions options = ParseMonitoringArguments(args);
    EXPECT_EQ(options.Error, "");
    return options;
}

TEST(MonitoringStatus, GivenThresholdsAloneDecide)
{
    // Problems and Warnings are how many rows WithRows makes, Args are the thresholds, and State
    // is the expected verdict.
    const struct {
        int Problems, Warnings;
        std::vector<std::string> Args;
        int State;
    } cases[] = {
        {3, 0, {"-w", "0", "-c", "5"}, 1},
        {3, 0, {"-w", "10", "-c", "20"}, 0},
        {6, 0, {"-w", "0", "-c", "5"}, 2},
        {3, 9, {"-w", "10"}, 0}, // warnings have no say without their own
        {0, 9, {"--warning-warnings", "5"}, 1},
        {0, 9, {"--critical-warnings", "8", "-w", "0"}, 2},
        {0, 1, {"-c", "1:"}, 2}, // "at least one" read the other way round
        {2, 0, {"-c", "@2:3"}, 2},
    };
    // With (3, 0) and "-w 0 -c 5": 3 lies outside 0..0 but inside 0..5, so the state is 1. Once
    // any threshold is given, the default ranges are gone: in the (3, 9) "-w 10" case the nine
    // warnings have no say. "-c 1:" alerts below 1, so zero problems is critical.
    for (const auto& c : cases)
        EXPECT_EQ(SummarizeRun(WithRows(c.Problems, c.Warnings), WithArguments(c.Args)).State, c.State)
            << c.Problems << " " << c.Warnings << " " << c.Args[0] << " " << c.Args[1];
    // The performance data shows the given ranges in the warning and critical slots. Rows of one
    // severity are listed in reverse of the order they were added, so File 2 comes first.
    EXPECT_EQ(Output(WithRows(3, 1), WithArguments({"-w", "0", "-C", "@1:2"})),
              "K4 CRITICAL - 3 problems, 1 warning | 'checks'=4 'events'=0 'tasks'=0 'logs'=0 "
              "'problems'=3;0;;0; 'warnings'=1;;@1:2;0;" +
                  PageData({{3, 1}, {0, 0}, {0, 0}, {0, 0}}) +
                  " 'time'=0.000s\n"
                  "[Problem] Configuration: File 2 - Missing\n[Problem] Configuration: File 1 - Missing\n"
                  "[Problem] Configuration: File 0 - Missing\n[Warning] Configuration: File 3 - Missing\n");
}

TEST(MonitoringStatus, OutputIsCutWithAClosingLine)
{
    // Cut by size: the whole output stays under what an engine keeps.
    const std::string output = Output(WithRows(500, 10, std::string(60, 'x')));
    EXPECT_LE(output.size(), MaxPluginOutput);
    EXPECT_GT(output.size(), MaxPluginOutput - 200);
    const std::size_t closing = output.rfind("… and ");
    ASSERT_NE(closing, std::string::npos);
    // Counts the newlines before the closing line and subtracts one for the status line, giving
    // how many rows were shown. The closing line must name the rest: 510 minus that number.
    const int shown = static_cast<int>(std::count(output.begin(), output.begin() + closing, '\n')) - 1;
    EXPECT_EQ(output.substr(closing), "… and " + std::to_string(510 - shown) + " more\n");

    // Cut by count; a list that fits whole has no closing line.
    EXPECT_EQ(Output(WithRows(1, 2), WithArguments({"--max-lines", "1"})),
              "K4 CRITICAL - 1 problem, 2 warnings | 'checks'=3 'events'=0 'tasks'=0 'logs'=0 "
              "'problems'=1;;0;0; 'warnings'=2;0;;0;" +
                  PageData({{1, 2}, {0, 0}, {0, 0}, {0, 0}}) +
                  " 'time'=0.000s\n"
                  "[Problem] Configuration: File 0 - Missing\n… and 2 more\n");
    // With "-l 0", only the status line and a closing line for all three rows remain.
    const std::string none = Output(WithRows(1, 2), WithArguments({"-l", "0"}));
    EXPECT_EQ(none.substr(none.find('\n') + 1), "… and 3 more\n");
    // Three allowed lines for three rows means the whole list fits, so there is no closing line.
    EXPECT_EQ(Output(WithRows(1, 2), WithArguments({"-l", "3"})).find("more"), std::string::npos);

    // One very long reason is shortened, not left out.
    const auto data = std::make_shared<TdataK4Support>();
    // A single 20000-character task reason is cut and ends in "…", keeping the whole output under
    // 1500 bytes.
    AddRow(data->cdsTasks,
           {{"PROJECT", "Flu"}, {"REPORTNAME", "Jabs"}, {"TEXT", std::string(20000, 'y')}, {"RESULT", 2}});
    const std::string one = Output(data);
    EXPECT_LT(one.size(), 1500u);
    EXPECT_EQ(one.substr(one.size() - 6), "yy…\n");
}

// The value of a metric line "name value" of an exposition.
std::string MetricValue(const std::string& exposition, const std::string& series)
{
    // The series must start a line, and must be followed by a space, so that "k4_check_problems"
    // does not match a longer name. A series on the very first line is never found.
    const std::size_t at = exposition.find("\n" + series + " ");
    if (at == std::string::npos)
        return "(none)";
    // Skips the leading newline, the name and the space. If the value has no newline after it, the
    // length passed to substr is larger than what is left, and substr takes the rest of the text.
    const std::size_t start = at + series.size() + 2;
    return exposition.substr(start, exposition.find('\n', start) - start);
}

TEST(MonitoringStatus, StatusPerformanceDataAndMetricsAgree)
{
    // One warning is always added, so no case is OK and the status word is WARNING or CRITICAL.
    for (const auto& [problems, warnings] : {std::pair{0, 0}, {0, 2}, {3, 1}}) {
        MonitoringSummary summary = SummarizeRun(WithRows(problems, warnings + 1), {});
        // A fixed duration lets both formats be checked for the same three-decimal value.
        summary.Seconds = 0.25;
        const std::string plugin = PluginOutput(summary, {});
        const std::string metrics = PrometheusMetrics(summary);
        EXPECT_EQ(MetricValue(metrics, "k4_check_status"), std::to_string(summary.State));
        EXPECT_NE(plugin.find("K4 " + std::string(summary.State == 2 ? "CRITICAL" : "WARNING") + " - " +
                              std::to_string(problems) + " problem"),
                  std::string::npos);
        EXPECT_EQ(MetricValue(metrics, "k4_check_problems"), std::to_string(problems));
        EXPECT_NE(plugin.find("'problems'=" + std::to_string(problems) + ";"), std::string::npos);
        EXPECT_EQ(MetricValue(metrics, "k4_check_warnings"), std::to_string(warnings + 1));
        EXPECT_NE(plugin.find("'warnings'=" + std::to_string(warnings + 1) + ";"), std::string::npos);
        EXPECT_EQ(MetricValue(metrics, "k4_check_duration_seconds"), "0.250");
        EXPECT_NE(plugin.find("'time'=0.250s"), std::string::npos);
        std::size_t rows = 0;
        // Counts the k4_row_result lines, which must equal the rows above OK. These rows all have
        // distinct names, so none share a series.
        for (std::size_t at = metrics.find("\nk4_row_result{"); at != std::string::npos;
             at = metrics.find("\nk4_row_result{", at + 1))
            ++rows;
        EXPECT_EQ(rows, std::size_t(problems + warnings + 1));
    }
}

TEST(MonitoringStatus, OutputIsWrittenInPiecesAsItIsMade)
{
    // Thousands of series: written in pieces, never as one text; the pieces
    // are the whole output, and the plugin's short text comes as one piece.
    const MonitoringSummary summary = SummarizeRun(WithRows(3000, 3000, std::string(40, 'x')), {});
    // 6000 rows make a Prometheus exposition large enough to need writing in several pieces.
    for (const auto& format : {"prometheus", "nagios"}) {
        const MonitoringOptions options = WithArguments({"--format", format});
        std::vector<std::string> pieces;
        const int exitCode =
            WriteMonitoringOutput(summary, options, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
        EXPECT_EQ(exitCode, 2);
        std::string whole;
        for (const std::string& piece : pieces) {
            // Each piece stays under 64 KiB plus a margin, so the text is written as it goes
            // rather than collected first.
            EXPECT_LT(piece.size(), 64 * 1024 + 1000) << format;
            whole += piece;
        }
        const bool metrics = std::string(format) == "prometheus";
        EXPECT_EQ(whole, metrics ? PrometheusMetrics(summary) : PluginOutput(summary, options));
        // Only the exposition is split. The plugin text, bounded by MaxPluginOutput, comes as a
        // single piece.
        EXPECT_EQ(pieces.size() > 1, metrics) << format;
    }
}

TEST(MonitoringStatus, MetricsNameEachRowOnceWithEscapedLabels)
{
    const auto data = std::make_shared<TdataK4Support>();
    // Both rows share the same group and name, so they share one series, which carries the worse
    // result, 2. k4_page_rows still counts both.
    AddRow(data->cdsHealthCheck, {{"TestGroup", "Files"},
                                  {"TestName", "Data \"A\" \\ one\nline"},
                                  {"TestResultText", "Missing"},
                                  {"TestResult", 1}});
    AddRow(data->cdsHealthCheck, {{"TestGroup", "Files"},
                                  {"TestName", "Data \"A\" \\ one\nline"},
                                  {"TestResultText", "Missing"},
                                  {"TestResult", 2}});
    AddRow(data->cdsTasks, {{"PROJECT", "Flu"}, {"REPORTNAME", "Jabs"}, {"TEXT", "Stalled"}, {"RESULT", 1}});
    MonitoringSummary summary = SummarizeRun(data, {});
    // A fixed finishing time makes the timestamp line, and so the whole tail of the exposition,
    // exact.
    summary.FinishedAt = 1700000000;
    const std::string metrics = PrometheusMetrics(summary);
    EXPECT_EQ(metrics.substr(metrics.find("\nk4_check_last_run") + 1),
              "k4_check_last_run_timestamp_seconds 1700000000\n"
              "# HELP k4_build_info The version of k4check that made these metrics.\n"
              "# TYPE k4_build_info gauge\n"
              "k4_build_info{version=\"" K4_PRODUCT_VERSION "\"} 1\n"
              "# HELP k4_page_rows Rows of each page of the last K4 check run.\n"
              "# TYPE k4_page_rows gauge\n"
              "k4_page_rows{page=\"Configuration\"} 2\n"
              "k4_page_rows{page=\"Events\"} 0\n"
              "k4_page_rows{page=\"Tasks\"} 1\n"
              "k4_page_rows{page=\"Logging\"} 0\n"
              "# HELP k4_page_problems Rows of each page of the last K4 check run that are problems.\n"
              "# TYPE k4_page_problems gauge\n"
              "k4_page_problems{page=\"Configuration\"} 1\n"
              "k4_page_problems{page=\"Events\"} 0\n"
              "k4_page_problems{page=\"Tasks\"} 0\n"
              "k4_page_problems{page=\"Logging\"} 0\n"
              "# HELP k4_page_warnings Rows of each page of the last K4 check run that are warnings.\n"
              "# TYPE k4_page_warnings gauge\n"
              "k4_page_warnings{page=\"Configuration\"} 1\n"
              "k4_page_warnings{page=\"Events\"} 0\n"
              "k4_page_warnings{page=\"Tasks\"} 1\n"
              "k4_page_warnings{page=\"Logging\"} 0\n"
              "# HELP k4_row_result Result of each row of the last K4 check run above OK: 1 warning, 2 problem.\n"
              "# TYPE k4_row_result gauge\n"
              "k4_row_result{page=\"Configuration\",group=\"Files\",name=\"Data \\\"A\\\" \\\\ one\\nline\"} 2\n"
              "k4_row_result{page=\"Tasks\",group=\"Flu\",name=\"Flu/Jabs\"} 1\n");
}

// Names as a log's file name brings them (Windows-1252 bytes, controls, a cut
// sequence) leave as valid UTF-8, converted as report.xml converts them.
TEST(MonitoringOutput, TextsThatAreNotUtf8LeaveAsTheReportHoldsThem)
{
    // Each Raw text holds bytes as a log file name might, and Shown is the UTF-8 the outputs must
    // contain instead. Valid UTF-8 passes unchanged.
    const struct {
        std::string Raw, Shown;
    } cases[] = {
        {"caf\xE9.log", "café.log"},  {"\x93quoted\x94 \x80", "“quoted” €"},
        {"bell\x07!", "bell\uFFFD!"}, {"cut \xC3", "cut Ã"},
        {"already ü", "already ü"},
    };
    for (const auto& [raw, shown] : cases) {
        const auto data = std::make_shared<TdataK4Support>();
        AddRow(data->cdsLogging, {{"Group", "Client"}, {"Name", raw}, {"Text", "in " + raw}, {"Result", 1}});
        const MonitoringSummary summary = SummarizeRun(data, {});
        const std::string plugin = PluginOutput(summary, {});
        EXPECT_NE(plugin.find("\n[Warning] Logging: " + shown + " - in " + shown + "\n"), std::string::npos) << plugin;
        const std::string metrics = PrometheusMetrics(summary);
        EXPECT_NE(metrics.find(",name=\"" + shown + "\"} 1\n"), std::string::npos) << metrics;
        // Messages of an unknown run are converted the same way. In an exposition the message
        // becomes the first line, as a comment.
        const MonitoringSummary unknown = UnknownSummary("checks file not found: /pf/" + raw);
        EXPECT_EQ(PluginOutput(unknown, {}), "K4 UNKNOWN - checks file not found: /pf/" + shown + "\n");
        EXPECT_EQ(PrometheusMetrics(unknown).rfind("# K4 UNKNOWN - checks file not found: /pf/" + shown + "\n", 0), 0u);
    }
}

// An exposition with every kind of label value and comment, in each state.
std::vector<std::pair<std::string, std::string>> Expositions()
{
    // The five log names include one that turns into the same text as "café.log" once converted.
    // The task has a 10000-character report name, and FilesWritten holds a path that is not UTF-8.
    const auto data = std::make_shared<TdataK4Support>();
    for (const std::string name : {"caf\xE9.log", "café.log", "quote \" back \\ line\nend", "c1 \x81\x8D", "bell\x07"})
        AddRow(data->cdsLogging, {{"Group", "Client"}, {"Name", name}, {"Text", "odd"}, {"Result", 1}});
    AddRow(data->cdsTasks, {{"PROJECT", "Flu"}, {"REPORTNAME", std::string(10000, 'n')}, {"RESULT", 2}});
    MonitoringSummary counted = SummarizeRun(data, {});
    counted.FilesWritten = "Support bundle: /out/caf\xE9/k4support.zip\nSHA-256: " + std::string(64, 'a') + "\n";
    const MonitoringOptions metrics = WithArguments({"-F", "prometheus"});
    // The exposition for each state is made with the same helpers the program's other tests use: a
    // counted run, an empty run, a failure, a time-out and an argument error.
    return {
        {"counted", PrometheusMetrics(counted)},
        {"nothing checked", PrometheusMetrics(SummarizeRun(std::make_shared<TdataK4Support>(), {}))},
        {"failed", PrometheusMetrics(FailureSummary(std::make_exception_ptr(EConvertError("bad\r\nvalue \xE9"))))},
        {"timed out", TimedOutOutput(metrics)},
        {"bad arguments", ArgumentErrorOutput(ParseMonitoringArguments({"--frobnicate=\xE9", "-F", "prometheus"}))},
    };
}

TEST(MonitoringOutput, AnExpositionInEveryStateWithTheBuildAndEachPage)
{
    for (const auto& [state, exposition] : Expositions()) {
        EXPECT_NE(exposition.find("\nk4_check_status "), std::string::npos) << state;
        EXPECT_NE(exposition.find("\nk4_build_info{version=\"" K4_PRODUCT_VERSION "\"} 1\n"), std::string::npos)
            << state << exposition;
        // No exposition contains the usage text, even for bad arguments, whose plugin form ends
        // with MonitoringUsage.
        EXPECT_EQ(exposition.find("Usage"), std::string::npos) << state;
    }
    const std::string timedOut = Expositions()[3].second;
    // Entry 3 is the time-out, made with the default 30 s. The reported duration is the time-out
    // itself.
    EXPECT_EQ(timedOut.rfind("# K4 UNKNOWN - check run timed out after 30 s\n# HELP k4_check_status ", 0), 0u);
    EXPECT_EQ(MetricValue(timedOut, "k4_check_status"), "3");
    EXPECT_EQ(MetricValue(timedOut, "k4_check_duration_seconds"), "30.000");
    // Text for a person where the plugin output is what the standard output gets.
    EXPECT_EQ(TimedOutOutput({}), "K4 UNKNOWN - check run timed out after 30 s\n");
    EXPECT_EQ(TimedOutOutput(WithArguments({"-F", "prometheus", "-o", "k4.prom", "-t", "9"})),
              "K4 UNKNOWN - check run timed out after 9 s\n");
    EXPECT_EQ(ArgumentErrorOutput(ParseMonitoringArguments({"-x"})),
              "K4 UNKNOWN - unknown argument '-x'\n" + MonitoringUsage());

    const std::string counted = Expositions()[0].second;
    // Page counts count rows, not series: five logging rows, all warnings.
    EXPECT_EQ(MetricValue(counted, "k4_page_rows{page=\"Logging\"}"), "5");
    EXPECT_EQ(MetricValue(counted, "k4_page_warnings{page=\"Logging\"}"), "5");
    EXPECT_EQ(MetricValue(counted, "k4_page_problems{page=\"Tasks\"}"), "1");
    EXPECT_EQ(MetricValue(counted, "k4_page_problems{page=\"Configuration\"}"), "0");
    // Two names alike once valid UTF-8 are one series.
    EXPECT_EQ(std::count(counted.begin(), counted.end(), '}'), 12 + 1 + 5) << counted;
    // Each line of FilesWritten becomes a comment line, converted to UTF-8.
    EXPECT_NE(counted.find("\n# Support bundle: /out/café/k4support.zip\n# SHA-256: aaaa"), std::string::npos);
}

#ifndef _WIN32
TEST(MonitoringOutput, PromtoolAcceptsEveryExposition)
{
    TempDir dir;
    for (const auto& [state, exposition] : Expositions()) {
        const std::string file = dir.Write("k4.prom", exposition);
        // This needs promtool on the PATH. A clean exposition gives exit code 0 and no lint
        // messages.
        const test::CommandResult checked = test::RunCommand("promtool check metrics < " + test::Quoted(file));
        EXPECT_EQ(checked.ExitCode, 0) << state << ": " << checked.Output << exposition;
        EXPECT_EQ(checked.Output, "") << state;
    }
}
#endif

// 8 KB whatever the texts: a reason of any length, the bundle's lines after
// a long list, a bad argument, every threshold at its longest.
TEST(MonitoringOutput, ThePluginOutputStaysWithinItsCapOnEveryPath)
{
    // The bundle lines must survive at the end of every capped output.
    const std::string bundle =
        "Support bundle: /out/k4support-20260101-120000.zip\nSHA-256: " + std::string(64, 'f') + "\n";
    MonitoringSummary failed = FailureSummary(std::make_exception_ptr(EConvertError(std::string(10000, 'e'))));
    failed.FilesWritten = bundle;
    MonitoringSummary many = SummarizeRun(WithRows(500, 10, std::string(60, 'x')), {});
    many.FilesWritten = bundle;
    MonitoringSummary longPath = many;
    // The bundle path alone is longer than the cap, so it is cut with "…". The SHA-256 line is
    // still kept, and a newline is added after it.
    longPath.FilesWritten = "Support bundle: /" + std::string(5000, 'p') + "\nSHA-256: " + std::string(64, 'f');
    // Each range is 64 characters long. Four options, each given plain and with four page
    // prefixes, make 20 ranges, all shown in the performance data.
    const std::string range = "@" + std::string(59, '0') + "1:99";
    std::vector<std::string> everyRange;
    for (const char* option : {"-w", "-c", "-W", "-C"}) {
        for (const char* page : {"", "checks=", "events=", "tasks=", "logs="})
            everyRange.insert(everyRange.end(), {option, page + range});
    }
    const MonitoringOptions ranges = WithArguments(everyRange);
    const struct {
        const char* Path;
        std::string Output;
        std::string Ending;
    } cases[] = {
        {"long reason", PluginOutput(UnknownSummary(std::string(10000, 'r')), {}), "rr…\n"},
        {"failed with a bundle", PluginOutput(failed, {}), "ee…\n" + bundle},
        {"many rows and a bundle", PluginOutput(many, {}), " more\n" + bundle},
        {"long bundle path", PluginOutput(longPath, {}), "pp…\nSHA-256: " + std::string(64, 'f') + "\n"},
        {"every range", PluginOutput(SummarizeRun(WithRows(500, 10, std::string(60, 'x')), ranges), ranges), " more\n"},
        {"bad argument", ArgumentErrorOutput(ParseMonitoringArguments({std::string(10000, 'a')})), MonitoringUsage()},
    };
    for (const auto& c : cases) {
        EXPECT_LE(c.Output.size(), MaxPluginOutput) << c.Path;
        EXPECT_TRUE(c.Output.ends_with(c.Ending)) << c.Path << ": " << c.Output.substr(c.Output.size() - 200);
    }
    // A single unknown reason is cut well below the cap, under 1100 bytes.
    EXPECT_LT(cases[0].Output.size(), 1100u);
}

TEST(MonitoringStatus, ThresholdsOnOnePageAndEachPageInThePerformanceData)
{
    const auto data = std::make_shared<TdataK4Support>();
    // The data has one task problem, one event problem, two log warnings and no Configuration
    // rows.
    AddRow(data->cdsTasks, {{"PROJECT", "Flu"}, {"REPORTNAME", "Jabs"}, {"TEXT", "Stalled"}, {"RESULT", 2}});
    AddRow(data->cdsEvents, {{"PROJECT", "Flu"}, {"REPORTNAME", "Jabs"}, {"TEXT", "No key"}, {"RESULT", 2}});
    for (int log = 0; log < 2; ++log)
        AddRow(data->cdsLogging, {{"Name", "a.log"}, {"Text", "old"}, {"Result", 1}});
    const struct {
        std::vector<std::string> Args;
        int State;
    } cases[] = {
        {{"-c", "tasks=0"}, 2},
        {{"-c", "checks=0"}, 0},
        {{"-W", "logs=1"}, 1},
        {{"-W", "logs=2"}, 0},
        {{"-w", "events=0", "-c", "tasks=5"}, 1},
        {{"-c", "5", "-C", "logs=1"}, 2},
        {{"-c", "tasks=0", "-c", "tasks=1"}, 0}, // the last given holds
    };
    // Thresholds on one page look only at that page's counts, and once any threshold is given the
    // other pages have no say. So "-c checks=0" is OK even though there are two problems, and "-W
    // logs=1" warns because two log warnings exceed 1. When a page threshold is given twice, the
    // last one counts.
    for (const auto& c : cases)
        EXPECT_EQ(SummarizeRun(data, WithArguments(c.Args)).State, c.State) << c.Args[0] << " " << c.Args[1];

    const MonitoringOptions options = WithArguments({"-c", "tasks=0", "-W", "logs=1", "-w", "3"});
    // Overall 'problems' shows warning 3 and is not exceeded, yet the state is CRITICAL from
    // tasks_problems. Each page entry shows only its own ranges.
    const std::string status = Output(data, options).substr(0, Output(data, options).find('\n'));
    EXPECT_EQ(status, "K4 CRITICAL - 2 problems, 2 warnings | 'checks'=0 'events'=1 'tasks'=1 'logs'=2 "
                      "'problems'=2;3;;0; 'warnings'=2;;;0; 'checks_problems'=0;;;0; 'checks_warnings'=0;;;0; "
                      "'events_problems'=1;;;0; 'events_warnings'=0;;;0; 'tasks_problems'=1;;0;0; "
                      "'tasks_warnings'=0;;;0; 'logs_problems'=0;;;0; 'logs_warnings'=2;1;;0; 'time'=0.000s");
}

TEST(MonitoringStatus, NothingCheckedIsUnknownNotGreen)
{
    // Empty data sets give state 3 with a reason, not OK, yet the performance data is still
    // written.
    const MonitoringSummary summary = SummarizeRun(std::make_shared<TdataK4Support>(), {});
    EXPECT_EQ(summary.State, 3);
    EXPECT_EQ(PluginOutput(summary, {}),
              "K4 UNKNOWN - nothing was checked: no requirements, rules, tasks or log files were found | "
              "'checks'=0 'events'=0 'tasks'=0 'logs'=0 'problems'=0;;0;0; 'warnings'=0;0;;0;" +
                  PageData() + " 'time'=0.000s\n");
    EXPECT_EQ(MetricValue(PrometheusMetrics(summary), "k4_check_status"), "3");
}

TEST(MonitoringStatus, FailureNamesTheErrorClassAndCountsNothing)
{
    // The message starts with the exception class name. A failed run has no counts, so the metrics
    // have no problem count and no row series.
    const MonitoringSummary summary =
        FailureSummary(std::make_exception_ptr(EConvertError("'x' is not a valid integer value")));
    EXPECT_EQ(summary.State, 3);
    EXPECT_EQ(PluginOutput(summary, {}), "K4 UNKNOWN - EConvertError: 'x' is not a valid integer value\n");
    const std::string metrics = PrometheusMetrics(summary);
    EXPECT_EQ(MetricValue(metrics, "k4_check_status"), "3");
    EXPECT_EQ(metrics.find("k4_check_problems"), std::string::npos);
    EXPECT_EQ(metrics.find("k4_row_result"), std::string::npos);
}

#ifdef _WIN32
TEST(K4CheckProgram, RunAsAProcess)
{
    GTEST_SKIP() << "runs k4check through a POSIX shell and posix_spawn, with FIFOs, /dev/full and closed pipes; "
                    "the cross_system test runs k4check.exe under wine";
}
#else
// k4check run as a process, from the folder the test programs are built into.
class K4CheckProgram : public ::testing::Test {
protected:
    // Creates the QTMStore folder under the redirected Windows folder before each run.
    K4CheckProgram() { std::filesystem::create_directories(dir.Path() / "win" / "QTMStore"); }
    struct Outcome {
        int ExitCode;
        std::string Output;
    };

    Outcome Run(const std::string& arguments)
    {
        // k4check is found next to this test executable, using the Linux /proc/self/exe link.
        const auto program = std::filesystem::canonical("/proc/self/exe").parent_path() / "k4check";
        // Arguments are pasted into a shell command as they are, so callers wrap paths with
        // Quoted. Errors on stderr are discarded, so Output is the standard output alone.
        const std::string command = "'" + program.string() + "' " + arguments + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        // Reads until end of file, so the whole output is collected before pclose waits for the
        // process.
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        const int status = pclose(pipe);
        // The run's own time varies.
        output = std::regex_replace(output, std::regex("'time'=[0-9]+\\.[0-9]{3}s"), "'time'=Ts");
        // A run that did not exit normally, for example one killed by a signal, reports -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }
    std::string Quoted(const std::string& path) { return "'" + path + "'"; }
    // Writes the checks file into the temporary directory and returns its path quoted for the
    // shell.
    std::string Checks(std::string_view text) { return Quoted(dir.Write("K4Support.INI", text)); }

    TempDir dir;
    // popen's child inherits these variables, so k4check looks for its folders and temporary files
    // inside the temporary directory.
    ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    ScopedEnv winDir{"WinDir", (dir.Str() + "/win").c_str()};
    ScopedEnv temp{"Temp", dir.Str().c_str()};
    test::RulesStore store;
};

TEST_F(K4CheckProgram, UsageOnHelpAndOnBadArguments)
{
    // Neither help nor the version is a verdict on an installation.
    for (const char* option : {"--help", "-h"}) {
        // Help and version each exit with 3, the unknown state, since neither gives a verdict.
        const Outcome help = Run(option);
        EXPECT_EQ(help.ExitCode, 3);
        EXPECT_EQ(help.Output, MonitoringUsage());
    }
    for (const char* option : {"--version", "-V"}) {
        const Outcome version = Run(option);
        EXPECT_EQ(version.ExitCode, 3);
        EXPECT_TRUE(std::regex_match(version.Output, std::regex("k4check [0-9]+\\.[0-9]+\\.[0-9]+\n")))
            << version.Output;
    }
    const Outcome bad = Run("--frobnicate");
    EXPECT_EQ(bad.ExitCode, 3);
    EXPECT_EQ(bad.Output, "K4 UNKNOWN - unknown argument '--frobnicate'\n" + MonitoringUsage());
    // The time-out message quotes the value, so only its start is compared.
    const Outcome never = Run("--timeout never");
    EXPECT_EQ(never.ExitCode, 3);
    EXPECT_EQ(never.Output.rfind("K4 UNKNOWN - --timeout needs", 0), 0u) << never.Output;
}

TEST_F(K4CheckProgram, AMissingChecksFileIsUnknown)
{
    // Because a log file exists, the unknown state comes from the missing checks file and not from
    // nothing having been checked.
    dir.Write("pf/DuvoroDuzo/K4/Client/client.log", "log"); // something else is found
    const std::string missing = dir.Str() + "/K4Suport.INI";
    const Outcome outcome = Run("--checks " + Quoted(missing));
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "K4 UNKNOWN - checks file not found: " + missing + "\n");

    // A pipe is no checks file, and is not waited on.
    const std::string fifo = dir.Str() + "/K4Support.INI";
    // Opening a FIFO for reading would block without a writer, so the run returning at all shows
    // it is refused before being opened.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Outcome pipe = Run("--checks " + Quoted(fifo));
    EXPECT_EQ(pipe.ExitCode, 3);
    EXPECT_EQ(pipe.Output, "K4 UNKNOWN - checks file is not a regular file: " + fifo + "\n");
}

TEST_F(K4CheckProgram, ReportsTheRunAndWritesTheSupportReport)
{
    dir.Write("pf/DuvoroDuzo/K4/Client/client.log", "log");
    const std::string report = dir.Str() + "/out/report.xml";
    std::filesystem::create_directory(dir.Path() / "out");
    // Section [1] names a file under %s that does not exist, giving one problem. The client log
    // gives one warning.
    const Outcome outcome = Run("--checks " + Checks("[1]\nName=Data file\nType=2\nPath=%s\\missing.dat\n") +
                                " --report " + Quoted(report));
    // Exit code 2 matches the CRITICAL status.
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_EQ(outcome.Output, "K4 CRITICAL - 1 problem, 1 warning | 'checks'=1 'events'=0 'tasks'=0 'logs'=1 "
                              "'problems'=1;;0;0; 'warnings'=1;0;;0;" +
                                  PageData({{1, 0}, {0, 0}, {0, 0}, {0, 1}}) +
                                  " 'time'=Ts\n"
                                  "[Problem] Configuration: Data file - Missing\n"
                                  "[Warning] Logging: client.log - " +
                                  dir.Str() + "/pf/DuvoroDuzo/K4/Client/client.log\n");
    // The report holds rows from both the Configuration page and the Logging page.
    const std::string xml = ReadFile(report);
    EXPECT_NE(xml.find("<TestName>Data file</TestName>"), std::string::npos);
    EXPECT_NE(xml.find("<Name>client.log</Name>"), std::string::npos);
}

TEST_F(K4CheckProgram, CountsAndListsTheEventRowsAndReportsThem)
{
    store.Write("reportEvents.xml",
                test::RulesXml(test::RuleXml({{"project", "Flu"}, {"reportName", "Jabs"}, {"permission", "1"}}) +
                               test::RuleXml({{"project", "QOF"}, {"reportName", "Registers"}, {"permission", "2"}})));
    const std::string report = dir.Str() + "/report.xml";
    const Outcome outcome = Run("--checks " + Checks("") + " --report " + Quoted(report));
    EXPECT_EQ(outcome.ExitCode, 2); // the rules name no target key, and ".pub" is missing
    EXPECT_EQ(outcome.Output, "K4 CRITICAL - 1 problem, 1 warning | 'checks'=1 'events'=2 'tasks'=0 'logs'=0 "
                              "'problems'=1;;0;0; 'warnings'=1;0;;0;" +
                                  PageData({{1, 0}, {0, 1}, {0, 0}, {0, 0}}) +
                                  " 'time'=Ts\n"
                                  "[Problem] Configuration: .pub - Missing\n"
                                  "[Warning] Events: Flu/Jabs - Event requires explicit permission\n");
    const std::string xml = ReadFile(report);
    EXPECT_NE(xml.find("<REPORTNAME>Registers</REPORTNAME>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<TestName>.pub</TestName>"), std::string::npos) << xml;
}

TEST_F(K4CheckProgram, AnErrorIsUnknownAndTheReportKeepsWhatWasFilled)
{
    dir.Write("pf/DuvoroDuzo/K4/Client/client.log", "log");
    const std::string report = dir.Str() + "/report.xml";
    // A path pattern asking for a number does not format.
    const Outcome outcome =
        Run("--checks " + Checks("[1]\nName=Bad\nType=2\nPath=%d\\x.dat\n") + " --report " + Quoted(report));
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output.rfind("K4 UNKNOWN - EConvertError: ", 0), 0u) << outcome.Output;
    EXPECT_NE(ReadFile(report).find("<Name>client.log</Name>"), std::string::npos);
}

// The window shows the rules' failure as a row and goes on; the verdict
// stays open all the same.
TEST_F(K4CheckProgram, RulesThatCannotBeReadAreUnknown)
{
    // A folder where the rules file should be cannot be read as a file. The status names an
    // exception, so it begins "K4 UNKNOWN - E".
    std::filesystem::create_directories(store.StoreFolder() / "reportEvents.xml");
    const Outcome outcome = Run("--checks " + Checks("[Application]\nCaption=K4\n"));
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output.rfind("K4 UNKNOWN - E", 0), 0u) << outcome.Output;
}

TEST_F(K4CheckProgram, AChecksFileTooLargeToReadIsUnknown)
{
    dir.Write("pf/DuvoroDuzo/K4/Client/client.log", "log"); // something else is found
    const std::string checks = dir.Write("K4Support.INI", "[1]\nName=Data file\nType=2\nPath=%s\\x.dat\n");
    // 50 MiB, exactly 52428800 bytes as the message states, is more than k4check reads. The
    // message names the file and its size.
    std::filesystem::resize_file(checks, 50 * 1024 * 1024);
    const Outcome outcome = Run("--checks " + Quoted(checks));
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "K4 UNKNOWN - checks file too large: " + checks + " (52428800 bytes)\n");
}

TEST_F(K4CheckProgram, ARunThatDoesNotEndInTimeIsUnknown)
{
    // Another computer's lock on the rules, left behind: the run waits for it
    // to go stale, longer than the time-out.
    store.Write("reportEvents.lck", "OTHER-PC");
    // The one-second time-out ends the run while it waits on the lock.
    const Outcome outcome = Run("-f " + Checks("") + " -t 1");
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "K4 UNKNOWN - check run timed out after 1 s\n");
    // Metrics on the standard output stay an exposition.
    const Outcome metrics = Run("-f " + Checks("") + " -t 1 -F prometheus");
    EXPECT_EQ(metrics.ExitCode, 3);
    // When metrics go to the standard output, the time-out message comes first as a comment,
    // followed by a full exposition with status 3.
    EXPECT_EQ(metrics.Output.rfind("# K4 UNKNOWN - check run timed out after 1 s\n# HELP k4_check_status ", 0), 0u)
        << metrics.Output;
    EXPECT_NE(metrics.Output.find("\nk4_check_status 3\n"), std::string::npos) << metrics.Output;
}

TEST_F(K4CheckProgram, WritesTheSameRunAsMetricsForATextfileCollector)
{
    const std::string metrics = dir.Str() + "/k4.prom";
    // An earlier metrics file exists and must be replaced by this run's exposition.
    dir.Write("k4.prom", "old");
    const Outcome outcome = Run("-f " + Checks("[1]\nName=Data file\nType=2\nPath=%s\\missing.dat\n") + " -w 5 -c 9 " +
                                "--format prometheus --output " + Quoted(metrics));
    // With -w 5 -c 9, one problem is within both ranges, so the exit code is 0. The problem is
    // still listed, and the text goes to the standard output while the metrics go to the file.
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(outcome.Output, "K4 OK - 1 problem, 0 warnings | 'checks'=1 'events'=0 'tasks'=0 'logs'=0 "
                              "'problems'=1;5;9;0; 'warnings'=0;;;0;" +
                                  PageData({{1, 0}, {0, 0}, {0, 0}, {0, 0}}) +
                                  " 'time'=Ts\n"
                                  "[Problem] Configuration: Data file - Missing\n");
    const std::string written = ReadFile(metrics);
    EXPECT_NE(written.find("\nk4_check_status 0\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nk4_check_problems 1\n"), std::string::npos) << written;
    // The row from the checks file has no group, so its group label is empty.
    EXPECT_NE(written.find("\nk4_row_result{page=\"Configuration\",group=\"\",name=\"Data file\"} 2\n"),
              std::string::npos)
        << written;

    // Without a file the metrics go to the standard output; an error is UNKNOWN there too.
    const Outcome failed = Run("-f " + Quoted(dir.Str() + "/none.ini") + " -F prometheus");
    EXPECT_EQ(failed.ExitCode, 3);
    // Even a run that cannot start still gives a whole exposition, with the reason as its first
    // comment line.
    EXPECT_EQ(failed.Output.rfind("# K4 UNKNOWN - checks file not found: " + dir.Str() +
                                      "/none.ini\n"
                                      "# HELP k4_check_status ",
                                  0),
              0u)
        << failed.Output;
    EXPECT_NE(failed.Output.find("\nk4_check_status 3\n"), std::string::npos) << failed.Output;
}

// k4check with its stdout on a full device or on a pipe nobody reads.
struct SpawnOutcome {
    bool Signalled;
    int ExitCode;
    std::string Errors;
};

// Starts k4check with the given descriptor as its standard output and its standard error sent to a
// file. It waits for the process to end, then reports whether a signal ended it, its exit code (-1
// if it did not exit normally) and what it wrote to standard error.
SpawnOutcome RunWithStdout(int stdoutFd, const std::vector<std::string>& arguments, const TempDir& dir)
{
    const auto program = std::filesystem::canonical("/proc/self/exe").parent_path() / "k4check";
    const std::string errors = dir.Str() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdoutFd is duplicated onto descriptor 1. The standard error file is created
    // or truncated for each run.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // posix_spawn needs mutable char pointers, taken from args, which stays alive until the call
    // returns. The list ends with a null pointer.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Passing environ gives the child the redirected folders set by the fixture.
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFSIGNALED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errors)};
}

TEST_F(K4CheckProgram, AnOutputThatCannotBeWrittenIsUnknown)
{
    const std::string checks = dir.Write("K4Support.INI", "[1]\nName=Data file\nType=2\nPath=%s\\missing.dat\n");
    // Every write to /dev/full fails with "No space left on device", so only standard error can
    // carry the verdict.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    SpawnOutcome outcome = RunWithStdout(full, {"--checks", checks}, dir);
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Errors, "K4 UNKNOWN - cannot write the output: No space left on device\n");
    // The report too, named as the stream it goes to.
    outcome = RunWithStdout(full, {"--checks", checks, "--report", "/dev/stdout"}, dir);
    EXPECT_EQ(outcome.ExitCode, 3);
    ::close(full);

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]); // nobody reads
    outcome = RunWithStdout(pipe[1], {"--checks", checks}, dir);
    ::close(pipe[1]);
    EXPECT_FALSE(outcome.Signalled);
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Errors, "K4 UNKNOWN - cannot write the output: Broken pipe\n");
    ASSERT_EQ(::pipe(pipe), 0);
    ::close(pipe[0]);
    // "-" sends the report to the standard output, which is the same unread pipe.
    outcome = RunWithStdout(pipe[1], {"--checks", checks, "--report", "-"}, dir);
    ::close(pipe[1]);
    EXPECT_FALSE(outcome.Signalled);
    EXPECT_EQ(outcome.ExitCode, 3);
}

TEST_F(K4CheckProgram, AReportOnASpecialFileIsRefusedNotReplaced)
{
    const std::string checks = dir.Write("K4Support.INI", "[1]\nName=Data file\nType=2\nPath=%s\\missing.dat\n");
    const std::string fifo = dir.Str() + "/report.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO as the report target is refused with EInOutError and left as it is, rather than
    // opened and blocked on or replaced by a file.
    const Outcome outcome = Run("--checks " + Quoted(checks) + " --report " + Quoted(fifo));
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "K4 UNKNOWN - EInOutError: Cannot write file \"" + fifo +
                                  "\". It is not a regular file, so it is not replaced\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    // "-" writes the XML report to the standard output, before the status line, and no file named
    // "-" is created.
    const Outcome toStdout = Run("--checks " + Quoted(checks) + " --report -");
    EXPECT_EQ(toStdout.ExitCode, 2);
    EXPECT_EQ(toStdout.Output.rfind("<?xml", 0), 0u) << toStdout.Output;
    EXPECT_NE(toStdout.Output.find("</ovSupportDashboardReport>\nK4 CRITICAL - 1 problem"), std::string::npos)
        << toStdout.Output;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "-"));
}

// What cannot be read is counted as a problem, never read as health.
TEST_F(K4CheckProgram, RulesOrASnapshotThatCannotBeReadAreProblems)
{
    // The rules close with the wrong tag and the snapshot is cut off. Both must come out as
    // problems, not as an empty, healthy run.
    store.Write("reportEvents.xml", "<ReportEvents><rule permission=\"2\"/></Report>");
    store.Write("indexSnapshot.xml", "<K4QueueIndex><job fileId=\"1\">");
    const Outcome outcome = Run("--checks " + Checks(""));
    EXPECT_EQ(outcome.ExitCode, 2);
    // the key files could not be checked either, and say so
    EXPECT_EQ(outcome.Output.rfind("K4 CRITICAL - 3 problems, 0 warnings | 'checks'=1 'events'=1 'tasks'=1", 0), 0u)
        << outcome.Output;
    EXPECT_NE(outcome.Output.find("[Problem] Configuration: Key files - Not checked: The report event rules cannot be "
                                  "read: Start-end tags mismatch at 38 (EXmlParseError)"),
              std::string::npos)
        << outcome.Output;
    EXPECT_NE(outcome.Output.find("[Problem] Events: reportEvents.xml/The report event rules cannot be read: "
                                  "Start-end tags mismatch at 38 - Repair reportEvents.xml"),
              std::string::npos)
        << outcome.Output;
    EXPECT_NE(outcome.Output.find("[Problem] Tasks: indexSnapshot.xml/The upload queue snapshot indexSnapshot.xml "
                                  "cannot be read: "),
              std::string::npos)
        << outcome.Output;
}

// A token file others may read is a Configuration problem; the tasks are
// still listed.
TEST_F(K4CheckProgram, ATokenFileOthersMayReadIsAProblemAndTheTasksAreListed)
{
    const std::string token =
        dir.Write("pf/DuvoroDuzo/K4/Client/service.token", "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}");
    // Adding read permission for others makes the token file a Configuration problem.
    std::filesystem::permissions(token, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    store.Write("indexSnapshot.xml", "<K4QueueIndex><job fileId=\"1\" project=\"Flu\"/></K4QueueIndex>");
    const Outcome outcome = Run("--checks " + Checks(""));
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_NE(outcome.Output.find("'tasks'=1"), std::string::npos) << outcome.Output;
    EXPECT_NE(outcome.Output.find("[Problem] Configuration: service.token - Cannot be used\n"), std::string::npos)
        << outcome.Output;
    // The token's contents must not appear in the output.
    EXPECT_EQ(outcome.Output.find("0F1E2D3C"), std::string::npos) << outcome.Output;
}
#endif

} // namespace
} // namespace k4
