#include "upload/service/UploadMonitor.h"

#include "framework/QTXExceptions.h"
#include "upload/service/K4Security.h"
#include "upload/service/ROExceptions.h"

#include "HookedClock.h"
#include "ScriptedService.h"
#include "ServiceProcess.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace k4 {
namespace {

const std::string Url = "http://service.invalid/k4";

std::string Texts(const std::string& friendly = "Friendly.pdf")
{
    return "Filename:         report.pdf\r\nURL:              " + Url + "\r\nFriendlyFileName: " + friendly +
           "\r\nPractice code:    P123";
}

// The scripted prompt that can act when a question comes, before answering it.
class ActingPrompt : public test::ScriptedPrompt {
public:
    bool Confirm(const std::string& text) override
    {
        if (BeforeAnswer)
            BeforeAnswer();
        return ScriptedPrompt::Confirm(text);
    }
    std::function<void()> BeforeAnswer;
};

class MonitorTest : public ::testing::Test {
protected:
    MonitorTest() { source = install.Dir().Write("source/report.pdf", "report content"); }

    // The first block is held until Release(), so that the upload outlasts the
    // counted waiting.
    void HoldTheFirstBlock()
    {
        script.blocks = {{1, nullptr, [this] { released.wait(); }}};
    }
    void Release()
    {
        if (!releasedOnce) {
            gate.set_value();
            releasedOnce = true;
        }
    }
    std::size_t QueuedFiles() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(install.QueueFolder()), {}));
    }
    UploadOutcome Upload(ForegroundUpload& upload, const std::string& friendly = "Friendly.pdf")
    {
        return upload.UploadFileAndWait({"P123", source, friendly, "target", Url});
    }

    test::ClientInstallation install;
    test::ServiceScript script;
    ActingPrompt prompt;
    std::string source;
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
    bool releasedOnce = false;
};

TEST_F(MonitorTest, AnUploadWithinTheFirstTenSecondsIsOnlyReportedCompleted)
{
    {
        ForegroundUpload upload(prompt, script.Factory());
        EXPECT_EQ(Upload(upload, "/some/folder/Friendly.pdf"), UploadOutcome::Completed);
    }
    EXPECT_TRUE(prompt.Questions.empty());
    ASSERT_EQ(prompt.Informs.size(), 1u);
    EXPECT_EQ(prompt.Informs[0], "File upload completed\r\n\r\n" + Texts());
    const auto posts = script.Calls("PostFile");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].fileName, "Friendly.pdf"); // only the file-name part
    EXPECT_EQ(posts[0].token, install.Token());
    EXPECT_EQ(script.Calls("SendFileBlock").at(0).blockSize, 400);
    EXPECT_EQ(QueuedFiles(), 0u);
    EXPECT_TRUE(fs::exists(source));
}

TEST_F(MonitorTest, PromptsComeAtTheCountedTimesAndNoStopsTheUpload)
{
    struct Case {
        std::deque<bool> answers;
        std::vector<std::string> limits;
        std::vector<std::string> plain; // the limits in words
    };
    for (const Case& c : {Case{{false}, {"10000"}, {"10 seconds"}},
                          Case{{true, false}, {"10000", "310000"}, {"10 seconds", "5 minutes 10 seconds"}},
                          Case{{true, true, false},
                               {"10000", "310000", "610000"},
                               {"10 seconds", "5 minutes 10 seconds", "10 minutes 10 seconds"}}}) {
        test::FixedClock clock;
        script.calls.clear();
        HoldTheFirstBlock();
        ActingPrompt answers;
        answers.Answers = c.answers;
        {
            ForegroundUpload upload(answers, script.Factory());
            EXPECT_EQ(Upload(upload), UploadOutcome::TimedOut);
            Release(); // the worker, asked to stop, ends after the held call
        }
        ASSERT_EQ(answers.Questions.size(), c.limits.size());
        for (std::size_t i = 0; i < c.limits.size(); ++i)
            EXPECT_EQ(answers.Questions[i], "File upload running for " + c.limits[i] + " milliseconds\r\nRunning for " +
                                                c.plain[i] + " so far; Yes waits 5 minutes more, No stops it.\r\n\r\n" +
                                                Texts() + "\r\n\r\nDo you want to continue upload?");
        ASSERT_EQ(answers.Informs.size(), 1u);
        EXPECT_EQ(answers.Informs[0], "File upload timed out after " + c.limits.back() +
                                          " milliseconds\r\nStopped at your request after " + c.plain.back() +
                                          ".\r\n\r\n" + Texts());
        EXPECT_EQ(clock.Slept, std::chrono::milliseconds(std::stoi(c.limits.back())));
        EXPECT_TRUE(script.Calls("PostFile").empty()); // stopped before the post
        gate = {};
        released = gate.get_future().share();
        releasedOnce = false;
    }
}

TEST_F(MonitorTest, AnUploadThatFinishesWhileTheQuestionIsOpenCountsByTheAnswer)
{
    for (const bool answer : {true, false}) {
        test::FixedClock clock;
        script.calls.clear();
        HoldTheFirstBlock();
        ActingPrompt answers;
        answers.Answers = {answer};
        ForegroundUpload upload(answers, script.Factory());
        answers.BeforeAnswer = [&] {
            Release();
            while (!upload.UploadFinished())
                std::this_thread::sleep_for(1ms);
        };
        const UploadOutcome outcome = Upload(upload);
        EXPECT_EQ(outcome, answer ? UploadOutcome::Completed : UploadOutcome::TimedOut);
        ASSERT_EQ(answers.Informs.size(), 1u);
        EXPECT_EQ(answers.Informs[0].rfind(answer ? "File upload completed" : "File upload timed out after 10000", 0),
                  0u);
        gate = {};
        released = gate.get_future().share();
        releasedOnce = false;
    }
}

// What a window would show, and a Cancel pressed after a number of steps.
class RecordedProgress : public IUploadProgress {
public:
    void UploadStarted(const std::string&, const std::string&, int64_t file, int64_t total) override
    {
        fileBytes = file;
        sealedBytes = total;
    }
    void UploadProgress(int64_t, int64_t) override {}
    void UploadAttemptFailed(int failed, const std::string& cause) override
    {
        failures = failed;
        causes.push_back(cause);
    }
    bool Pause(std::chrono::milliseconds interval) override
    {
        if (cancelAfter > 0 && ++pauses > cancelAfter)
            return false;
        return IUploadProgress::Pause(interval);
    }
    void UploadStopped() override {}

    int64_t fileBytes = 0, sealedBytes = 0;
    int failures = 0;
    std::vector<std::string> causes;
    int cancelAfter = 0;
    int pauses = 0;
};

// Every sleep, also the worker's retry waits, takes a little real time, so
// that the worker fails a few times and then holds in a long wait.
void SlowSleeps(std::chrono::milliseconds)
{
    std::this_thread::sleep_for(1ms);
}

TEST_F(MonitorTest, AStoppedUploadSaysWhyAndLeavesNoSealedCopy)
{
    struct Case {
        test::ServiceScript::Answer failure;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {test::Raise<EROConnectError>("Cannot connect to http://127.0.0.1:40123/: connection refused"),
         "Cannot connect to http://127.0.0.1:40123/: connection refused"},
        {test::Raise<EROException>("EROException: Invalid access token"), "The service refused the access token"},
        {test::Raise<EROInvalidStream>("Invalid message: truncated"),
         "The service answered something that is not a K4 message"},
    };
    for (const Case& c : cases) {
        test::HookedClock clock;
        clock.AfterSleep = SlowSleeps;
        script.blocks = std::deque<test::ServiceScript::Answer>(30, c.failure);
        ActingPrompt answers;
        answers.Answers = {false};
        RecordedProgress progress;
        {
            ForegroundUpload upload(answers, script.Factory(), &progress);
            EXPECT_EQ(Upload(upload), UploadOutcome::TimedOut);
        }
        ASSERT_EQ(answers.Informs.size(), 1u);
        EXPECT_EQ(answers.Informs[0], "File upload timed out after 10000 milliseconds\r\nStopped at your request "
                                      "after 10 seconds.\r\n\r\n" +
                                          Texts() + "\r\nLast failure:     " + c.cause);
        EXPECT_GE(progress.failures, 1);
        EXPECT_EQ(progress.causes.back(), c.cause);
        EXPECT_EQ(progress.fileBytes, 14); // "report content"
        EXPECT_GT(progress.sealedBytes, progress.fileBytes);
        EXPECT_EQ(QueuedFiles(), 0u) << c.cause;
    }
}

TEST_F(MonitorTest, CancelStopsTheWaitAtOnceAndSaysSo)
{
    test::FixedClock clock;
    HoldTheFirstBlock();
    RecordedProgress progress;
    progress.cancelAfter = 30;
    {
        ForegroundUpload upload(prompt, script.Factory(), &progress);
        EXPECT_EQ(Upload(upload), UploadOutcome::Cancelled);
        Release();
    }
    EXPECT_TRUE(prompt.Questions.empty());
    ASSERT_EQ(prompt.Informs.size(), 1u);
    EXPECT_EQ(prompt.Informs[0],
              "File upload cancelled after 3000 milliseconds\r\nStopped at your request after 3 seconds.\r\n\r\n" +
                  Texts());
    EXPECT_TRUE(script.Calls("PostFile").empty());
    EXPECT_EQ(QueuedFiles(), 0u);
}

TEST_F(MonitorTest, ErrorsBeforeTheUploadLeaveNothingInTheQueue)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string targetKey;
        std::string message;
    };
    const std::string keys = install.ClientFolder() + "/Keys/";
    // In this order: each case keeps what the earlier ones broke.
    const std::vector<Case> cases = {
        {"missing key", [] {}, "absent", "Key file not found [" + keys + "absent.pub]"},
        {"wrong key",
         [&] { install.Dir().Write(fs::relative(keys + "broken.pub", install.Dir().Path()).string(), "x"); }, "broken",
         "Invalid key file " + keys + "broken.pub"},
        {"missing source", [&] { fs::remove(source); }, "target", "Cannot open " + source},
        {"token readable by others", [&] { ::chmod((install.ClientFolder() + "/service.token").c_str(), 0644); },
         "target", "only its owner may"},
    };
    for (const Case& c : cases) {
        c.arrange();
        ForegroundUpload upload(prompt, script.Factory());
        try {
            upload.UploadFileAndWait({"P123", source, "Friendly.pdf", c.targetKey, Url});
            ADD_FAILURE() << c.name;
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << c.name << ": " << e.Message();
            EXPECT_EQ(e.Message().find(install.Token()), std::string::npos);
        }
        EXPECT_EQ(QueuedFiles(), 0u) << c.name;
    }
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(prompt.Questions.empty());
    EXPECT_TRUE(prompt.Informs.empty());
}

} // namespace
} // namespace k4
