#include "app/MonitoringCheck.h"

#include "RulesStore.h"
#include "TempDir.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

namespace k4 {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;

TEST(MonitoringArguments, OptionsAndTheirValues)
{
    auto options = ParseMonitoringArguments({"--checks", "/etc/k4.ini", "--timeout", "5", "--report",
                                             "/tmp/r.xml"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->ChecksFile, "/etc/k4.ini");
    EXPECT_EQ(options->TimeoutSeconds, 5);
    EXPECT_EQ(options->ReportFile, "/tmp/r.xml");
    EXPECT_FALSE(options->Help);

    options = ParseMonitoringArguments({});
    ASSERT_TRUE(options);
    EXPECT_EQ(std::filesystem::path(options->ChecksFile).filename(), "K4Support.INI");
    EXPECT_EQ(options->TimeoutSeconds, 30);
    EXPECT_EQ(options->ReportFile, "");
    EXPECT_TRUE(ParseMonitoringArguments({"--help"})->Help);
}

TEST(MonitoringArguments, UnknownOrInvalidArgumentsAreRefused)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--verbose"},   {"checks.ini"},          {"--checks"},          {"--checks", ""},
        {"--timeout"},   {"--timeout", "0"},      {"--timeout", "-5"},   {"--timeout", "ten"},
        {"--timeout", "5s"}, {"--timeout", "$10"}, {"--report"},
    };
    for (const auto& args : cases)
        EXPECT_FALSE(ParseMonitoringArguments(args)) << args[0] << " " << (args.size() > 1 ? args[1] : "");
}

void AddRow(DataSet& data, std::initializer_list<std::pair<const char*, FieldValue>> values)
{
    data.Insert();
    for (const auto& [name, value] : values)
        data.SetField(name, value);
}

TEST(MonitoringStatus, WorstResultDecidesAndEveryRowAboveOkIsListed)
{
    TdataK4Support data;
    MonitoringResult result = MonitoringStatus(data);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, "K4 OK - 0 problems, 0 warnings | 'checks'=0 'events'=0 'tasks'=0 "
                             "'logs'=0 'problems'=0 'warnings'=0\n");

    AddRow(data.cdsHealthCheck, {{"TestName", "Fine"}, {"TestResultText", "Present"}, {"TestResult", 0}});
    AddRow(data.cdsHealthCheck, {{"TestName", "Odd"}, {"TestResultText", "?"}, {"TestResult", -1}});
    AddRow(data.cdsLogging, {{"Name", "a.log"}, {"Text", "/pf/a.log"}, {"Result", 1}});
    result = MonitoringStatus(data);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, "K4 WARNING - 0 problems, 1 warnings | 'checks'=2 'events'=0 'tasks'=0 "
                             "'logs'=1 'problems'=0 'warnings'=1\n"
                             "Logging: a.log - /pf/a.log\n");

    AddRow(data.cdsEvents, {{"PROJECT", "Proj"}, {"REPORTNAME", "Monthly"},
                            {"TEXT", "No key file | key1\r\nSecond line"}, {"RESULT", 2}});
    AddRow(data.cdsTasks, {{"PROJECT", "Proj"}, {"REPORTNAME", "Weekly"}, {"TEXT", "Stalled"},
                           {"RESULT", 1}});
    AddRow(data.cdsHealthCheck, {{"TestName", "K4Client"}, {"TestResultText", "Not running"},
                                 {"TestResult", 2}});
    result = MonitoringStatus(data);
    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Output, "K4 CRITICAL - 2 problems, 2 warnings | 'checks'=3 'events'=1 'tasks'=1 "
                             "'logs'=1 'problems'=2 'warnings'=2\n"
                             "Configuration: K4Client - Not running\n"
                             "Events: Proj/Monthly - No key file / key1\n"
                             "Tasks: Proj/Weekly - Stalled\n"
                             "Logging: a.log - /pf/a.log\n");
}

TEST(MonitoringStatus, FailureNamesTheErrorClass)
{
    const MonitoringResult result =
        FailureStatus(std::make_exception_ptr(EConvertError("'x' is not a valid integer value")));
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Output, "K4 UNKNOWN - EConvertError: 'x' is not a valid integer value\n");
}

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
    const Outcome help = Run("--help");
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Output, MonitoringUsage());
    const Outcome bad = Run("--frobnicate");
    EXPECT_EQ(bad.ExitCode, 3);
    EXPECT_EQ(bad.Output, MonitoringUsage());
    EXPECT_EQ(Run("--timeout never").ExitCode, 3);
}

TEST_F(K4CheckProgram, ReportsTheRunAndWritesTheSupportReport)
{
    dir.Write("pf/DuvoroDuzo/K4/Client/client.log", "log");
    const std::string report = dir.Str() + "/out/report.xml";
    std::filesystem::create_directory(dir.Path() / "out");
    const Outcome outcome =
        Run("--checks " + Checks("[1]\nName=Data file\nType=2\nPath=%s\\missing.dat\n") +
            " --report " + Quoted(report));
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_EQ(outcome.Output,
              "K4 CRITICAL - 1 problems, 1 warnings | 'checks'=1 'events'=0 'tasks'=0 'logs'=1 "
              "'problems'=1 'warnings'=1\n"
              "Configuration: Data file - Missing\n"
              "Logging: client.log - " + dir.Str() + "/pf/DuvoroDuzo/K4/Client/client.log\n");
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
    EXPECT_EQ(outcome.Output, "K4 CRITICAL - 1 problems, 1 warnings | 'checks'=1 'events'=2 'tasks'=0 'logs'=0 "
                              "'problems'=1 'warnings'=1\n"
                              "Configuration: .pub - Missing\n"
                              "Events: Flu/Jabs - Event requires explicit permission\n");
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

TEST_F(K4CheckProgram, ARunThatDoesNotEndInTimeIsUnknown)
{
    // Reading a checks file that is a pipe without a writer never ends.
    const std::string fifo = dir.Str() + "/K4Support.INI";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Outcome outcome = Run("--timeout 1 --checks " + Quoted(fifo));
    EXPECT_EQ(outcome.ExitCode, 3);
    EXPECT_EQ(outcome.Output, "K4 UNKNOWN - check run timed out after 1 s\n");
}

} // namespace
} // namespace k4
