#include "app/MonitoringCheck.h"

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
extern char** environ;
#endif

namespace k4 {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;

TEST(MonitoringArguments, OptionsAndTheirValues)
{
    auto options = ParseMonitoringArguments({"--checks", "/etc/k4.ini", "--timeout", "5", "--report", "/tmp/r.xml"});
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.ChecksFile, "/etc/k4.ini");
    EXPECT_EQ(options.TimeoutSeconds, 5);
    EXPECT_EQ(options.ReportFile, "/tmp/r.xml");
    EXPECT_FALSE(options.Help);
    EXPECT_FALSE(options.HasThresholds());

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
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.ChecksFile, "a.ini");
    EXPECT_EQ(options.TimeoutSeconds, 7);
    EXPECT_EQ(options.OnProblems.Warning->Text, "0");
    EXPECT_EQ(options.OnProblems.Critical->Text, "10:");
    EXPECT_EQ(options.OnWarnings.Warning->Text, "~:3");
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
    };
    for (const auto& [args, error] : cases)
        EXPECT_EQ(ParseMonitoringArguments(args).Error, error) << args[0];
}

void AddRow(DataSet& data, std::initializer_list<std::pair<const char*, FieldValue>> values)
{
    data.Insert();
    for (const auto& [name, value] : values)
        data.SetField(name, value);
}

std::string Output(const std::shared_ptr<TdataK4Support>& data, const MonitoringOptions& options = {})
{
    return PluginOutput(SummarizeRun(data, options), options);
}

TEST(MonitoringStatus, WorstResultDecidesAndEveryRowAboveOkIsListedMostSevereFirst)
{
    const auto data = std::make_shared<TdataK4Support>();
    AddRow(data->cdsHealthCheck, {{"TestName", "Fine"}, {"TestResultText", "Present"}, {"TestResult", 0}});
    MonitoringSummary summary = SummarizeRun(data, {});
    EXPECT_EQ(summary.State, 0);
    EXPECT_EQ(Output(data), "K4 OK - 0 problems, 0 warnings | 'checks'=1 'events'=0 'tasks'=0 'logs'=0 "
                            "'problems'=0;;0;0; 'warnings'=0;0;;0; 'time'=0.000s\n");

    AddRow(data->cdsHealthCheck, {{"TestName", "Odd"}, {"TestResultText", "?"}, {"TestResult", -1}});
    AddRow(data->cdsLogging, {{"Name", "a.log"}, {"Text", "/pf/a.log"}, {"Result", 1}});
    EXPECT_EQ(SummarizeRun(data, {}).State, 1);
    EXPECT_EQ(Output(data), "K4 WARNING - 0 problems, 1 warning | 'checks'=2 'events'=0 'tasks'=0 'logs'=1 "
                            "'problems'=0;;0;0; 'warnings'=1;0;;0; 'time'=0.000s\n"
                            "[Warning] Logging: a.log - /pf/a.log\n");

    // The whole reason, its lines joined.
    AddRow(data->cdsEvents, {{"PROJECT", "Proj"},
                             {"REPORTNAME", "Monthly"},
                             {"TEXT", "No key file | key1\r\nSecond line\n\nThird"},
                             {"RESULT", 2}});
    AddRow(data->cdsTasks, {{"PROJECT", "Proj"}, {"REPORTNAME", "Weekly"}, {"TEXT", "Stalled"}, {"RESULT", 1}});
    AddRow(data->cdsHealthCheck, {{"TestName", "K4Client"}, {"TestResultText", "Not running"}, {"TestResult", 2}});
    EXPECT_EQ(SummarizeRun(data, {}).State, 2);
    EXPECT_EQ(Output(data), "K4 CRITICAL - 2 problems, 2 warnings | 'checks'=3 'events'=1 'tasks'=1 'logs'=1 "
                            "'problems'=2;;0;0; 'warnings'=2;0;;0; 'time'=0.000s\n"
                            "[Problem] Configuration: K4Client - Not running\n"
                            "[Problem] Events: Proj/Monthly - No key file / key1; Second line; Third\n"
                            "[Warning] Tasks: Proj/Weekly - Stalled\n"
                            "[Warning] Logging: a.log - /pf/a.log\n");
}

// Problems and warnings rows, in that order on the Configuration page.
std::shared_ptr<TdataK4Support> WithRows(int problems, int warnings, const std::string& reason = "Missing")
{
    auto rows = std::make_shared<TdataK4Support>();
    for (int i = 0; i < problems + warnings; ++i)
        AddRow(rows->cdsHealthCheck, {{"TestName", "File " + std::to_string(i)},
                                      {"TestResultText", reason},
                                      {"TestResult", i < problems ? 2 : 1}});
    return rows;
}

MonitoringOptions WithArguments(const std::vector<std::string>& args)
{
    MonitoringOptions options = ParseMonitoringArguments(args);
    EXPECT_EQ(options.Error, "");
    return options;
}

TEST(MonitoringStatus, GivenThresholdsAloneDecide)
{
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
    for (const auto& c : cases)
        EXPECT_EQ(SummarizeRun(WithRows(c.Problems, c.Warnings), WithArguments(c.Args)).State, c.State)
            << c.Problems << " " << c.Warnings << " " << c.Args[0] << " " << c.Args[1];
    EXPECT_EQ(Output(WithRows(3, 1), WithArguments({"-w", "0", "-C", "@1:2"})),
              "K4 CRITICAL - 3 problems, 1 warning | 'checks'=4 'events'=0 'tasks'=0 'logs'=0 "
              "'problems'=3;0;;0; 'warnings'=1;;@1:2;0; 'time'=0.000s\n"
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
    const int shown = static_cast<int>(std::count(output.begin(), output.begin() + closing, '\n')) - 1;
    EXPECT_EQ(output.substr(closing), "… and " + std::to_string(510 - shown) + " more\n");

    // Cut by count; a list that fits whole has no closing line.
    EXPECT_EQ(Output(WithRows(1, 2), WithArguments({"--max-lines", "1"})),
              "K4 CRITICAL - 1 problem, 2 warnings | 'checks'=3 'events'=0 'tasks'=0 'logs'=0 "
              "'problems'=1;;0;0; 'warnings'=2;0;;0; 'time'=0.000s\n"
              "[Problem] Configuration: File 0 - Missing\n… and 2 more\n");
    const std::string none = Output(WithRows(1, 2), WithArguments({"-l", "0"}));
    EXPECT_EQ(none.substr(none.find('\n') + 1), "… and 3 more\n");
    EXPECT_EQ(Output(WithRows(1, 2), WithArguments({"-l", "3"})).find("more"), std::string::npos);

    // One very long reason is shortened, not left out.
    const auto data = std::make_shared<TdataK4Support>();
    AddRow(data->cdsTasks,
           {{"PROJECT", "Flu"}, {"REPORTNAME", "Jabs"}, {"TEXT", std::string(20000, 'y')}, {"RESULT", 2}});
    const std::string one = Output(data);
    EXPECT_LT(one.size(), 1300u);
    EXPECT_EQ(one.substr(one.size() - 6), "yy…\n");
}

// The value of a metric line "name value" of an exposition.
std::string MetricValue(const std::string& exposition, const std::string& series)
{
    const std::size_t at = exposition.find("\n" + series + " ");
    if (at == std::string::npos)
        return "(none)";
    const std::size_t start = at + series.size() + 2;
    return exposition.substr(start, exposition.find('\n', start) - start);
}

TEST(MonitoringStatus, StatusPerformanceDataAndMetricsAgree)
{
    for (const auto& [problems, warnings] : {std::pair{0, 0}, {0, 2}, {3, 1}}) {
        MonitoringSummary summary = SummarizeRun(WithRows(problems, warnings + 1), {});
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
        const auto rows = std::count(metrics.begin(), metrics.end(), '}');
        EXPECT_EQ(rows, problems + warnings + 1);
    }
}

TEST(MonitoringStatus, OutputIsWrittenInPiecesAsItIsMade)
{
    // Thousands of series: written in pieces, never as one text; the pieces
    // are the whole output, and the plugin's short text comes as one piece.
    const MonitoringSummary summary = SummarizeRun(WithRows(3000, 3000, std::string(40, 'x')), {});
    for (const auto& format : {"prometheus", "nagios"}) {
        const MonitoringOptions options = WithArguments({"--format", format});
        std::vector<std::string> pieces;
        const int exitCode =
            WriteMonitoringOutput(summary, options, [&pieces](std::string_view piece) { pieces.emplace_back(piece); });
        EXPECT_EQ(exitCode, 2);
        std::string whole;
        for (const std::string& piece : pieces) {
            EXPECT_LT(piece.size(), 64 * 1024 + 1000) << format;
            whole += piece;
        }
        const bool metrics = std::string(format) == "prometheus";
        EXPECT_EQ(whole, metrics ? PrometheusMetrics(summary) : PluginOutput(summary, options));
        EXPECT_EQ(pieces.size() > 1, metrics) << format;
    }
}

TEST(MonitoringStatus, MetricsNameEachRowOnceWithEscapedLabels)
{
    const auto data = std::make_shared<TdataK4Support>();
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
    summary.FinishedAt = 1700000000;
    const std::string metrics = PrometheusMetrics(summary);
    EXPECT_EQ(metrics.substr(metrics.find("\nk4_check_last_run") + 1),
              "k4_check_last_run_timestamp_seconds 1700000000\n"
              "# HELP k4_row_result Result of each row of the last K4 check run above OK: 1 warning, 2 problem.\n"
              "# TYPE k4_row_result gauge\n"
              "k4_row_result{page=\"Configuration\",group=\"Files\",name=\"Data \\\"A\\\" \\\\ one\\nline\"} 2\n"
              "k4_row_result{page=\"Tasks\",group=\"Flu\",name=\"Flu/Jabs\"} 1\n");
}

TEST(MonitoringStatus, NothingCheckedIsUnknownNotGreen)
{
    const MonitoringSummary summary = SummarizeRun(std::make_shared<TdataK4Support>(), {});
    EXPECT_EQ(summary.State, 3);
    EXPECT_EQ(PluginOutput(summary, {}),
              "K4 UNKNOWN - nothing was checked: no requirements, rules, tasks or log files were found | "
              "'checks'=0 'events'=0 'tasks'=0 'logs'=0 'problems'=0;;0;0; 'warnings'=0;0;;0; 'time'=0.000s\n");
    EXPECT_EQ(MetricValue(PrometheusMetrics(summary), "k4_check_status"), "3");
}

TEST(MonitoringStatus, FailureNamesTheErrorClassAndCountsNothing)
{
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
    K4CheckProgram() { std::filesystem::create_directories(dir.Path() / "win" / "QTMStore"); }
    struct Outcome {
        int ExitCode;
        std::string Output;
    };

    Outcome Run(const std::string& arguments)
    {
        const auto program = std::filesystem::canonical("/proc/self/exe").parent_path() / "k4check";
        const std::string command = "'" + program.string() + "' " + arguments + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, got);
        const int status = pclose(pipe);
        // The run's own time varies.
        output = std::regex_replace(output, std::regex("'time'=[0-9]+\\.[0-9]{3}s"), "'time'=Ts");
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
    }
    std::string Quoted(const std::string& path) { return "'" + path + "'"; }
    std::string Checks(std::string_view text) { return Quoted(dir.Write("K4Support.INI", text)); }

    TempDir dir;
    ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    ScopedEnv winDir{"WinDir", (dir.Str() + "/win").c_str()};
    ScopedEnv temp{"Temp", dir.Str().c_str()};
    test::RulesStore store;
};

TEST_F(K4CheckProgram, UsageOnHelpAndOnBadArguments)
{
    // Neither help nor the version is a verdict on an installation.
    for (const char* option : {"--help", "-h"}) {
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
    const Outcome never = Run("--timeout never");
    EXPECT_EQ(never.ExitCode, 3);
    EXPECT_EQ(never.Output.rfind("K4 UNKNOWN - --timeout needs", 0), 0u) << never.Output;
}

TEST_F(K4CheckProgram, AMissingChecksFileIsUnknown)
{
    dir.Write("pf/DuvoroDuzo/K4/Client/client.log", "log"); // something else is found
    const std::string missing = dir.Str() + "/K4Suport.INI";
    const Outcome outcome = Run("--checks " + Quoted(missing));
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "K4 UNKNOWN - checks file not found: " + missing + "\n");

    // A pipe is no checks file, and is not waited on.
    const std::string fifo = dir.Str() + "/K4Support.INI";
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
    const Outcome outcome = Run("--checks " + Checks("[1]\nName=Data file\nType=2\nPath=%s\\missing.dat\n") +
                                " --report " + Quoted(report));
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_EQ(outcome.Output, "K4 CRITICAL - 1 problem, 1 warning | 'checks'=1 'events'=0 'tasks'=0 'logs'=1 "
                              "'problems'=1;;0;0; 'warnings'=1;0;;0; 'time'=Ts\n"
                              "[Problem] Configuration: Data file - Missing\n"
                              "[Warning] Logging: client.log - " +
                                  dir.Str() + "/pf/DuvoroDuzo/K4/Client/client.log\n");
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
                              "'problems'=1;;0;0; 'warnings'=1;0;;0; 'time'=Ts\n"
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
    std::filesystem::create_directories(store.StoreFolder() / "reportEvents.xml");
    const Outcome outcome = Run("--checks " + Checks("[Application]\nCaption=K4\n"));
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output.rfind("K4 UNKNOWN - E", 0), 0u) << outcome.Output;
}

TEST_F(K4CheckProgram, AChecksFileTooLargeToReadIsUnknown)
{
    dir.Write("pf/DuvoroDuzo/K4/Client/client.log", "log"); // something else is found
    const std::string checks = dir.Write("K4Support.INI", "[1]\nName=Data file\nType=2\nPath=%s\\x.dat\n");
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
    const Outcome outcome = Run("-f " + Checks("") + " -t 1");
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "K4 UNKNOWN - check run timed out after 1 s\n");
}

TEST_F(K4CheckProgram, WritesTheSameRunAsMetricsForATextfileCollector)
{
    const std::string metrics = dir.Str() + "/k4.prom";
    dir.Write("k4.prom", "old");
    const Outcome outcome = Run("-f " + Checks("[1]\nName=Data file\nType=2\nPath=%s\\missing.dat\n") + " -w 5 -c 9 " +
                                "--format prometheus --output " + Quoted(metrics));
    EXPECT_EQ(outcome.ExitCode, 0);
    EXPECT_EQ(outcome.Output, "K4 OK - 1 problem, 0 warnings | 'checks'=1 'events'=0 'tasks'=0 'logs'=0 "
                              "'problems'=1;5;9;0; 'warnings'=0;;;0; 'time'=Ts\n"
                              "[Problem] Configuration: Data file - Missing\n");
    const std::string written = ReadFile(metrics);
    EXPECT_NE(written.find("\nk4_check_status 0\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nk4_check_problems 1\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nk4_row_result{page=\"Configuration\",group=\"\",name=\"Data file\"} 2\n"),
              std::string::npos)
        << written;

    // Without a file the metrics go to the standard output; an error is UNKNOWN there too.
    const Outcome failed = Run("-f " + Quoted(dir.Str() + "/none.ini") + " -F prometheus");
    EXPECT_EQ(failed.ExitCode, 3);
    EXPECT_EQ(failed.Output.rfind("# HELP k4_check_status ", 0), 0u) << failed.Output;
    EXPECT_NE(failed.Output.find("\nk4_check_status 3\n"), std::string::npos) << failed.Output;
}

// k4check with its stdout on a full device or on a pipe nobody reads.
struct SpawnOutcome {
    bool Signalled;
    int ExitCode;
    std::string Errors;
};

SpawnOutcome RunWithStdout(int stdoutFd, const std::vector<std::string>& arguments, const TempDir& dir)
{
    const auto program = std::filesystem::canonical("/proc/self/exe").parent_path() / "k4check";
    const std::string errors = dir.Str() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args{program.string()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFSIGNALED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errors)};
}

TEST_F(K4CheckProgram, AnOutputThatCannotBeWrittenIsUnknown)
{
    const std::string checks = dir.Write("K4Support.INI", "[1]\nName=Data file\nType=2\nPath=%s\\missing.dat\n");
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
    const Outcome outcome = Run("--checks " + Quoted(checks) + " --report " + Quoted(fifo));
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "K4 UNKNOWN - EInOutError: Cannot write file \"" + fifo +
                                  "\". It is not a regular file, so it is not replaced\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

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
    std::filesystem::permissions(token, std::filesystem::perms::others_read, std::filesystem::perm_options::add);
    store.Write("indexSnapshot.xml", "<K4QueueIndex><job fileId=\"1\" project=\"Flu\"/></K4QueueIndex>");
    const Outcome outcome = Run("--checks " + Checks(""));
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_NE(outcome.Output.find("'tasks'=1"), std::string::npos) << outcome.Output;
    EXPECT_NE(outcome.Output.find("[Problem] Configuration: service.token - Cannot be used\n"), std::string::npos)
        << outcome.Output;
    EXPECT_EQ(outcome.Output.find("0F1E2D3C"), std::string::npos) << outcome.Output;
}
#endif

} // namespace
} // namespace k4
