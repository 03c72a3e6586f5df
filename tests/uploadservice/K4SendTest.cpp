// k4send as practice IT would run it: a process, no terminal, a real service.
#include "ServiceProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
} // namespace k4
