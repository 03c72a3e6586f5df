#include "app/MonitoringCheck.h"

#include "RulesStore.h"
#include "TempDir.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>

extern char** environ;

namespace k4 {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;

TEST(MonitoringArguments, OptionsAndTheirValues)
{
    auto options = ParseMonitoringArguments({"--checks", "/etc/k4.ini", "--timeout", "5", "--report",
                                             "/tmp/r.xml"});
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(options.ChecksFile, "/etc/k4.ini");
    EXPECT_EQ(options.TimeoutSeconds, 5);
    EXPECT_EQ(options.ReportFile, "/tmp/r.xml");
    EXPECT_FALSE(options.Help);

    options = ParseMonitoringArguments({});
    EXPECT_EQ(options.Error, "");
    EXPECT_EQ(std::filesystem::path(options.ChecksFile).filename(), "K4Support.INI");
    EXPECT_EQ(options.TimeoutSeconds, 30);
    EXPECT_EQ(options.ReportFile, "");
    EXPECT_TRUE(ParseMonitoringArguments({"--help"}).Help);
}

TEST(MonitoringArguments, UnknownOrInvalidArgumentsSayWhatWasWrong)
{
    const std::string timeout = "--timeout needs a whole number of seconds above 0, not ";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--verbose"}, "unknown argument '--verbose'"},
        {{"checks.ini"}, "unknown argument 'checks.ini'"},
        {{"--checks"}, "--checks needs a value"},
        {{"--checks", ""}, "--checks needs a value"},
        {{"--timeout"}, "--timeout needs a value"},
        {{"--timeout", "0"}, timeout + "'0'"},
        {{"--timeout", "-5"}, timeout + "'-5'"},
        {{"--timeout", "ten"}, timeout + "'ten'"},
        {{"--timeout", "5s"}, timeout + "'5s'"},
        {{"--timeout", "$10"}, timeout + "'$10'"},
        {{"--report"}, "--report needs a value"},
    };
    for (const auto& [args, error] : cases)
        EXPECT_EQ(ParseMonitoringArguments(args).Error, error);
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
    AddRow(data.cdsHealthCheck, {{"TestName", "Fine"}, {"TestResultText", "Present"}, {"TestResult", 0}});
    MonitoringResult result = MonitoringStatus(data);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Output, "K4 OK - 0 problems, 0 warnings | 'checks'=1 'events'=0 'tasks'=0 "
                             "'logs'=0 'problems'=0 'warnings'=0\n");

    AddRow(data.cdsHealthCheck, {{"TestName", "Odd"}, {"TestResultText", "?"}, {"TestResult", -1}});
    AddRow(data.cdsLogging, {{"Name", "a.log"}, {"Text", "/pf/a.log"}, {"Result", 1}});
    result = MonitoringStatus(data);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, "K4 WARNING - 0 problems, 1 warning | 'checks'=2 'events'=0 'tasks'=0 "
                             "'logs'=1 'problems'=0 'warnings'=1\n"
                             "[Warning] Logging: a.log - /pf/a.log\n");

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
                             "[Problem] Configuration: K4Client - Not running\n"
                             "[Problem] Events: Proj/Monthly - No key file / key1\n"
                             "[Warning] Tasks: Proj/Weekly - Stalled\n"
                             "[Warning] Logging: a.log - /pf/a.log\n");
}

TEST(MonitoringStatus, NothingCheckedIsUnknownNotGreen)
{
    const MonitoringResult result = MonitoringStatus(TdataK4Support());
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Output, "K4 UNKNOWN - nothing was checked: no requirements, rules, tasks or log files "
                             "were found | 'checks'=0 'events'=0 'tasks'=0 'logs'=0 'problems'=0 "
                             "'warnings'=0\n");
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
    const Outcome outcome =
        Run("--checks " + Checks("[1]\nName=Data file\nType=2\nPath=%s\\missing.dat\n") +
            " --report " + Quoted(report));
    EXPECT_EQ(outcome.ExitCode, 2);
    EXPECT_EQ(outcome.Output,
              "K4 CRITICAL - 1 problem, 1 warning | 'checks'=1 'events'=0 'tasks'=0 'logs'=1 "
              "'problems'=1 'warnings'=1\n"
              "[Problem] Configuration: Data file - Missing\n"
              "[Warning] Logging: client.log - " + dir.Str() + "/pf/DuvoroDuzo/K4/Client/client.log\n");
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
                              "'problems'=1 'warnings'=1\n"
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

TEST_F(K4CheckProgram, ARunThatDoesNotEndInTimeIsUnknown)
{
    // A step blocked as a read of a hung network share would be.
    std::promise<void> release;
    auto ended = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release.get_future().share();
    const CheckStep blocked{std::nullopt,
                            [released, ended](Dashboard&, ICheckRunView&) {
                                released.wait();
                                ended->set_value();
                            },
                            std::nullopt, std::nullopt};
    MonitoringOptions options;
    options.ChecksFile = dir.Write("K4Support.INI", "");
    options.TimeoutSeconds = 1;
    const MonitoringResult result = RunMonitoringCheck(options, {blocked});
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Output, "K4 UNKNOWN - check run timed out after 1 s\n");
    EXPECT_TRUE(result.RunAbandoned);
    std::future<void> done = ended->get_future();
    release.set_value();
    done.wait();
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
    EXPECT_EQ(outcome.Output.rfind("K4 CRITICAL - 2 problems, 0 warnings | 'checks'=0 'events'=1 'tasks'=1", 0), 0u)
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

} // namespace
} // namespace k4
