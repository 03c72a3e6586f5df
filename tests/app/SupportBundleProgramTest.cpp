// k4check --bundle and --html, run as a process, with the service token in a
// log line and in an INI value of a collected file.
#include "Commands.h"
#include "RulesStore.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace k4 {
namespace {

namespace fs = std::filesystem;
using test::Quoted;
using test::RunCommand;
using test::ScopedEnv;
using test::Script;
using test::TempDir;

// The secret the bundle, the report and the output must not contain; the check script is given it
// without braces.
const char Token[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";

TEST(K4CheckBundle, WritesTheBundleAndTheHtmlReportWithoutTheToken)
{
    TempDir dir;
    ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    ScopedEnv winDir{"WinDir", (dir.Str() + "/win").c_str()};
    ScopedEnv temp{"Temp", dir.Str().c_str()};
    fs::create_directories(dir.Path() / "win" / "QTMStore");
    test::RulesStore store;
    const std::string client = "pf/DuvoroDuzo/K4/Client/";
    ::chmod(dir.Write(client + "service.token", Token).c_str(), 0600);
    dir.Write(client + "K4Client.log", std::string("12:00 token ") + Token + " accepted\n");
    dir.Write(client + "Upload.csl", std::string("[Service]\nToken=") + Token + "\n");
    // The program is run with this checks file, which sets a 1 MB FileLimitMB in its SupportBundle
    // section.
    const std::string checks = dir.Write("K4Support.INI", "[SupportBundle]\nFileLimitMB=1\n");
    fs::create_directory(dir.Path() / "out");

    // k4check must sit beside the test executable; reading /proc/self/exe ties this test to Linux.
    const auto program = fs::canonical("/proc/self/exe").parent_path() / "k4check";
    const std::string html = dir.Str() + "/out/report.html";
    const std::string output = RunCommand(Quoted(program.string()) + " --checks " + Quoted(checks) + " --html " +
                                          Quoted(html) + " --bundle " + Quoted(dir.Str() + "/out"))
                                   .Output;
    const std::size_t at = output.find("Support bundle: ");
    ASSERT_NE(at, std::string::npos) << output;
    const std::size_t end = output.find('\n', at);
    // 16 is the length of "Support bundle: ", so this takes the bundle path up to the end of that
    // line.
    const std::string bundle = output.substr(at + 16, end - at - 16);
    EXPECT_EQ(fs::path(bundle).parent_path(), dir.Path() / "out");
    // The line right after the path must give the digest: 9 skips "SHA-256: ", and 64 hex digits
    // must match the .sha256 file, which holds the digest, two spaces and the bundle's file name.
    const std::string sha = output.substr(end + 1);
    ASSERT_TRUE(sha.starts_with("SHA-256: ")) << output;
    EXPECT_EQ(test::ReadFile(bundle + ".sha256"),
              sha.substr(9, 64) + "  " + fs::path(bundle).filename().string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(html));

    // The script opens the bundle with the bare token and must exit with 0, listing one
    // service-token redaction in each collected file that held the token.
    const test::CommandResult read = RunCommand("python3 " + Script("check_bundle.py") + " " + Quoted(bundle) +
                                                " 6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const std::string& outcomes = read.Output;
    EXPECT_EQ(read.ExitCode, 0) << outcomes;
    EXPECT_NE(outcomes.find("client-logs/K4Client.log\tredacted: service token \u00d71\n"), std::string::npos)
        << outcomes;
    EXPECT_NE(outcomes.find("client-logs/Upload.csl\tredacted: service token \u00d71\n"), std::string::npos)
        << outcomes;
    // The program's own output must not show even the first group of the token.
    EXPECT_EQ(output.find("6F9619FF"), std::string::npos);
    EXPECT_NE(output.find("\nRedaction: complete\n"), std::string::npos) << output;
    // A token the user cannot read (here a folder in its place) is said, not hidden.
    fs::remove(dir.Path() / client / "service.token");
    // A folder in place of the token file stands for a token that cannot be read, and the run must
    // then report the redaction as incomplete.
    fs::create_directory(dir.Path() / client / "service.token");
    const std::string unread =
        RunCommand(Quoted(program.string()) + " --checks " + Quoted(checks) + " --bundle " + Quoted(dir.Str() + "/out"))
            .Output;
    EXPECT_NE(unread.find("\nRedaction: incomplete: the service token file"), std::string::npos) << unread;
    // The program's own log is checked only if the run wrote one.
    const fs::path ownLog = program.string() + ".log"; // k4check's own log
    if (fs::exists(ownLog)) {
        EXPECT_EQ(test::ReadFile(ownLog).find("6F9619FF"), std::string::npos);
    }
}

} // namespace
} // namespace k4
