// The whole chain against a real k4service on loopback: sealing, the worker
// over libcurl, the service's faults, opening with the private key.
#include "upload/service/K4ClientWorker.h"
#include "upload/service/UploadMonitor.h"

#include "HookedClock.h"
#include "ServiceProcess.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace k4 {
namespace {

// Waits pass on the fixed clock; each 100 ms of the monitor's counted waiting
// gives the worker a millisecond of real time, and the worker's own waits (an
// hour, a day) pass at once.
void GiveTheWorkerTime(std::chrono::milliseconds slept)
{
    if (slept <= 100ms)
        std::this_thread::sleep_for(1ms);
}

class EndToEndTest : public ::testing::TestWithParam<std::vector<std::string>> {
protected:
    EndToEndTest()
    {
        clock.AfterSleep = GiveTheWorkerTime;
        prompt.Answers = std::deque<bool>(50, true);
    }

    UploadOutcome Send(const std::string& url, std::size_t size)
    {
        source = install.Source("report.pdf", size);
        ForegroundUpload upload(prompt);
        return upload.UploadFileAndWait({"P123", source, "Friendly.pdf", "target", url});
    }

    test::ClientInstallation install;
    test::HookedClock clock;
    test::ScriptedPrompt prompt;
    std::string source;
};

INSTANTIATE_TEST_SUITE_P(Faults, EndToEndTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--fail-every", "3"},
                                           std::vector<std::string>{"--drop-every", "4"},
                                           std::vector<std::string>{"--delay-ms", "5"},
                                           std::vector<std::string>{"--invalid-block-at", "5"},
                                           std::vector<std::string>{"--garbage-every", "7"},
                                           std::vector<std::string>{"--refuse-block-every", "6"},
                                           std::vector<std::string>{"--fail-every", "2", "--drop-every", "3"}));

TEST_P(EndToEndTest, TheReceivedFileIsByteIdenticalUnderFaults)
{
    test::ServiceProcess service(install.ServiceStore(), install.ServiceKeys(), install.TokenFile(), GetParam());
    EXPECT_EQ(Send(service.Url(), 5000), UploadOutcome::Completed);
    EXPECT_EQ(test::ReadFile(install.Received("P123", "Friendly.pdf")), test::ReadFile(source));
    EXPECT_TRUE(fs::is_empty(install.QueueFolder()));
    EXPECT_TRUE(fs::exists(source));
}

TEST(EndToEnd, AWrongTokenNeverCompletes)
{
    test::ClientInstallation install;
    install.Dir().Write("wrong.token", "{00000000-0000-4000-8000-000000000000}");
    test::ServiceProcess service(install.ServiceStore(), install.ServiceKeys(),
                                 (install.Dir().Path() / "wrong.token").string());
    test::HookedClock clock;
    clock.AfterSleep = GiveTheWorkerTime;
    test::ScriptedPrompt prompt;
    prompt.Answers = {true, false};
    const std::string source = install.Source("report.pdf", 1000);
    {
        ForegroundUpload upload(prompt);
        EXPECT_EQ(upload.UploadFileAndWait({"P123", source, "f.pdf", "target", service.Url()}),
                  UploadOutcome::TimedOut);
    }
    EXPECT_FALSE(fs::exists(install.Received("P123", "f.pdf")));
    EXPECT_EQ(prompt.Informs.at(0).rfind("File upload timed out after 310000 milliseconds", 0), 0u);
}

TEST(EndToEnd, AServiceThatNeverAnswersIsTimedOutAndRetried)
{
    test::ClientInstallation install;
    install.Dir().Write("pf/DuvoroDuzo/K4Client.INI", "[Service]\nStallTimeout=1\n");
    test::SilentListener silent;
    install.Dir().Write("pf/DuvoroDuzo/K4/Client/Queue/{6B29FC40-CA47-4067-B31D-00DD010662DA}", "sealed bytes");
    auto job = std::make_unique<TK4ClientJob>();
    job->fileId = "{6B29FC40-CA47-4067-B31D-00DD010662DA}";
    job->blockSize = 400;
    job->targetURL = silent.Url();
    auto worker = std::make_unique<TK4ClientWorker>(std::move(job));
    std::mutex mutex;
    std::vector<std::string> retries;
    worker->Log = [&](const std::string& text, LogLevel) {
        std::lock_guard lock(mutex);
        retries.push_back(text);
    };
    const auto control = worker->Control();
    TK4ClientWorker::Resume(std::move(worker));
    for (int i = 0; i < 400; ++i) {
        {
            std::lock_guard lock(mutex);
            if (retries.size() >= 2)
                break;
        }
        std::this_thread::sleep_for(100ms);
    }
    control->Terminate();
    ASSERT_TRUE(control->WaitUntilEnded(60s));
    ASSERT_GE(retries.size(), 2u);
    EXPECT_NE(retries[0].find("EROException"), std::string::npos) << retries[0];
    EXPECT_NE(retries[0].find("(Wait 0s and retry)"), std::string::npos) << retries[0];
    EXPECT_NE(retries[1].find("(Wait 1s and retry)"), std::string::npos) << retries[1];
}

} // namespace
} // namespace k4
