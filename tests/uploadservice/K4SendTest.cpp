// k4send as practice IT would run it: a process, no terminal, a real service.
#include "ServiceProcess.h"
#include "SlowPeers.h"

#include "upload/service/K4Security.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace k4 {
namespace {

class K4SendTest : public ::testing::Test {
protected:
    test::ProgramRun Send(const std::string& url, const std::string& key, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"--practice", "P123", "--key", key, "--url", url, "--name", "Friendly.pdf"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(source);
        return test::RunProgram("k4send", args, install.Dir());
    }

    test::ClientInstallation install;
    std::string source = install.Source("report.pdf", 3000);
};

TEST_F(K4SendTest, ACompletedUploadExitsZeroWithTheMessage)
{
    test::ServiceProcess service(install.ServiceStore(), install.ServiceKeys(), install.TokenFile(),
                                 {"--fail-every", "3", "--drop-every", "5"});
    const test::ProgramRun run = Send(service.Url(), "target");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "File upload completed\n\nFilename:         report.pdf\nURL:              " + service.Url() +
                           "\nFriendlyFileName: Friendly.pdf\nPractice code:    P123\n");
    EXPECT_EQ(test::ReadFile(install.Received("P123", "Friendly.pdf")), test::ReadFile(source));
    EXPECT_TRUE(fs::is_empty(install.QueueFolder()));
}

TEST_F(K4SendTest, ErrorsBeforeTheUploadExitTwo)
{
    const test::ProgramRun missingKey = Send("http://127.0.0.1:9/", "absent");
    EXPECT_EQ(missingKey.status, 2);
    EXPECT_NE(missingKey.err.find("EFOpenError: Key file not found ["), std::string::npos) << missingKey.err;
    const test::ProgramRun usage = test::RunProgram("k4send", {"--key", "target"}, install.Dir());
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage: k4send"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(install.QueueFolder()));
}

TEST_F(K4SendTest, WithoutATerminalAnUploadThatDoesNotFinishTimesOutWithOne)
{
    // A wrong token: the service refuses every call.
    install.Dir().Write("wrong.token", "{00000000-0000-4000-8000-000000000000}");
    test::ServiceProcess service(install.ServiceStore(), install.ServiceKeys(),
                                 (install.Dir().Path() / "wrong.token").string());
    const test::ProgramRun run = Send(service.Url(), "target", {"--wait-seconds", "0"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out.rfind("File upload timed out after 10000 milliseconds\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("\nLast failure:     The service refused the access token\n"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(install.QueueFolder())) << "the stopped upload's sealed copy is gone";
    EXPECT_NE(run.err.find("Do you want to continue upload? No"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(install.Token()), std::string::npos);
}

TEST_F(K4SendTest, AnAnswerThatTricklesDoesNotKeepItBeyondItsWait)
{
    // The answer would trickle for a minute, far below any stall limit.
    test::TricklingServer trickling(std::chrono::seconds(60));
    const auto started = std::chrono::steady_clock::now();
    const test::ProgramRun run = Send(trickling.Url(), "target", {"--wait-seconds", "8"});
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.status, 1) << run.err;
    // The first question comes after 10 s; leaving ends the worker at once.
    EXPECT_LT(took, std::chrono::seconds(15));
}

TEST_F(K4SendTest, SealingKilledMidwayLeavesNothingBehindOnceTheNextSealEnds)
{
    const std::string large = install.Source("large.bin", 24 * 1024 * 1024);
    test::SilentListener silent;
    const std::vector<std::string> args = {"--practice", "P123", "--key", "target", "--url", silent.Url(), large};
    for (int round = 0; round < 5; ++round) {
        const pid_t pid = test::StartProgram("k4send", args, install.Dir());
        ASSERT_GT(pid, 0);
        // Killed as soon as anything shows in the queue.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until && fs::is_empty(install.QueueFolder()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    CoK4Security::Create()->PrepareUploadFile(source, install.QueueFolder() + "/{6B29FC40-CA47-4067-B31D-00DD010662DA}",
                                              install.ClientFolder() + "/Keys/target.pub");
    // Only complete sealed copies, named by their identifiers.
    const std::regex sealedCopy(R"(\{[0-9A-F-]{36}\})");
    for (const fs::directory_entry& entry : fs::directory_iterator(install.QueueFolder()))
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(), sealedCopy)) << entry.path();
}

} // namespace
} // namespace k4
