#include "upload/service/K4ClientWorker.h"

#include "framework/QTXExceptions.h"
#include "upload/service/ROExceptions.h"

#include "HookedClock.h"
#include "ScriptedService.h"
#include "ServiceProcess.h"
#include "TestDoubles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace k4 {
namespace {

const std::string FileId = "{6B29FC40-CA47-4067-B31D-00DD010662DA}";

class WorkerTest : public ::testing::Test {
protected:
    WorkerTest() { SetTextLogPath((install.Dir().Path() / "worker.log").string()); }
    ~WorkerTest() override { SetTextLogPath(""); }

    std::string QueuedCopy() const { return (fs::path(install.QueueFolder()) / FileId).string(); }

    std::unique_ptr<TK4ClientJob> Job(std::size_t size)
    {
        install.Dir().Write(fs::relative(QueuedCopy(), install.Dir().Path()).string(), test::PatternBytes(size));
        auto job = std::make_unique<TK4ClientJob>();
        job->fileId = FileId;
        job->created = 45000.25;
        job->blockSize = 400;
        job->token = install.Token();
        job->targetURL = "http://service.invalid/";
        job->practiceCode = "P123";
        job->friendlyFileName = "report.pdf";
        job->filePath = (install.Dir().Path() / "source").string() + "/";
        job->fileName = "report.pdf";
        return job;
    }

    // Runs a worker on the job to its end; wire lets a test reach the worker first.
    void Run(std::unique_ptr<TK4ClientJob> job, const std::function<void(TK4ClientWorker&)>& wire = {})
    {
        auto worker = std::make_unique<TK4ClientWorker>(std::move(job), script.Factory());
        auto record = [this](const char* name) {
            return [this, name](TK4ClientWorker&, TK4ClientJob& job) {
                std::lock_guard lock(mutex);
                events.push_back(name);
                if (std::string(name) == "OnJobFinished")
                    finalStartByte = job.startByte;
            };
        };
        worker->OnUploadStart = record("OnUploadStart");
        worker->OnUploadEnd = record("OnUploadEnd");
        worker->OnBlockStart = record("OnBlockStart");
        worker->OnBlockEnd = record("OnBlockEnd");
        worker->OnPostStart = record("OnPostStart");
        worker->OnPostEnd = record("OnPostEnd");
        worker->OnJobFinished = record("OnJobFinished");
        worker->Log = [this](const std::string& text, LogLevel level) {
            std::lock_guard lock(mutex);
            logged.push_back(LevelName(static_cast<int>(level)) + " " + text);
        };
        if (wire)
            wire(*worker);
        const auto control = worker->Control();
        TK4ClientWorker::Resume(std::move(worker));
        ASSERT_TRUE(control->WaitUntilEnded(20s));
    }

    bool Finished() const { return std::find(events.begin(), events.end(), "OnJobFinished") != events.end(); }
    std::vector<int32_t> BlockStarts()
    {
        std::vector<int32_t> starts;
        for (const test::ServiceCall& call : script.Calls("SendFileBlock"))
            starts.push_back(call.startByte);
        return starts;
    }

    test::ClientInstallation install;
    test::HookedClock clock;
    test::ServiceScript script;
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<std::string> logged;
    int32_t finalStartByte = -1;
};

TEST_F(WorkerTest, SendsBlocksPostsAndRemovesTheQueuedCopy)
{
    const std::string source = install.Dir().Write("source/report.pdf", "source");
    Run(Job(1000));
    const auto blocks = script.Calls("SendFileBlock");
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(BlockStarts(), (std::vector<int32_t>{0, 400, 800}));
    EXPECT_EQ(blocks[2].blockSize, 400);
    EXPECT_EQ(blocks[2].buffer, test::PatternBytes(1000).substr(800));
    EXPECT_EQ(blocks[0].token, install.Token());
    EXPECT_EQ(blocks[0].fileId, FileId);
    EXPECT_EQ(finalStartByte, 1200);
    const auto posts = script.Calls("PostFile");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].timeStamp, 45000.25); // the job's creation, not the post's time
    EXPECT_EQ(posts[0].fileName, "report.pdf");
    EXPECT_EQ(posts[0].practiceCode, "P123");
    EXPECT_EQ(events, (std::vector<std::string>{"OnUploadStart", "OnBlockStart", "OnBlockEnd", "OnBlockStart",
                                                "OnBlockEnd", "OnBlockStart", "OnBlockEnd", "OnUploadEnd",
                                                "OnPostStart", "OnPostEnd", "OnJobFinished"}));
    EXPECT_FALSE(fs::exists(QueuedCopy()));
    EXPECT_TRUE(fs::exists(source)); // not asked to delete it
    EXPECT_EQ(clock.Slept, 0ms);
}

TEST_F(WorkerTest, AnEmptyQueuedCopyGoesStraightToThePost)
{
    Run(Job(0));
    EXPECT_TRUE(script.Calls("SendFileBlock").empty());
    EXPECT_EQ(script.Calls("PostFile").size(), 1u);
    EXPECT_TRUE(Finished());
}

TEST_F(WorkerTest, TheSourceIsDeletedOnlyWhenAskedAndAMissingOneIsNoError)
{
    for (const bool present : {true, false}) {
        const std::string source = install.Dir().Write("source/report.pdf", "source");
        if (!present)
            fs::remove(source);
        auto job = Job(10);
        job->deleteFileOnCompletion = true;
        events.clear();
        Run(std::move(job));
        EXPECT_TRUE(Finished()) << present;
        EXPECT_FALSE(fs::exists(source));
    }
}

// Each policy: what the service answers, the line logged before the wait, and
// the time waited.
struct PolicyCase {
    const char* name;
    std::function<void(test::ServiceScript&)> script;
    std::vector<std::string> lines;
    std::chrono::milliseconds waited;
    std::vector<int32_t> blockStarts;
};

class WorkerPolicyTest : public WorkerTest, public ::testing::WithParamInterface<PolicyCase> {};

const std::string BlockText = "Failure sending file: " + FileId + " block: 0-400 to URL:http://service.invalid/";
const std::string PostText = "Failure posting file: " + FileId + " to URL:http://service.invalid/";
const std::string Job_ = "Warning Job " + FileId + ": ";

INSTANTIATE_TEST_SUITE_P(
    Policies, WorkerPolicyTest,
    ::testing::Values(
        PolicyCase{"InvalidBlockRestartsAtOnce",
                   [](test::ServiceScript& s) {
                       s.blocks = {test::Result(1), test::Result(1), test::Result(2)};
                   },
                   {Job_ + "EK4InvalidBlock: Failure sending file: " + FileId +
                    " block: 800-1200 to URL:http://service.invalid/ (Restart upload)"},
                   0ms,
                   {0, 400, 800, 0, 400, 800}},
        PolicyCase{"BlockFailureWaitsADay",
                   [](test::ServiceScript& s) { s.blocks = {test::Result(0)}; },
                   {Job_ + "EK4Failure_SendFileBlock: " + BlockText + " (Wait 24 hours and retry)"},
                   86400s,
                   {0, 0, 400, 800}},
        PolicyCase{"UnreadableBlockReplyWaitsAnHour",
                   [](test::ServiceScript& s) { s.blocks = {test::Raise<EROInvalidStream>("bad reply")}; },
                   {Job_ + "EROInvalidStream: bad reply (Wait 1 hour and retry)"},
                   3600s,
                   {0, 0, 400, 800}},
        PolicyCase{"PostFailureWaitsAnHour",
                   [](test::ServiceScript& s) { s.posts = {test::Result(0)}; },
                   {Job_ + "EK4Failure_PostFile: " + PostText + " (Wait 1 hour and retry)"},
                   3600s,
                   {0, 400, 800}},
        PolicyCase{"UnreadablePostReplyWaitsAnHour",
                   [](test::ServiceScript& s) { s.posts = {test::Raise<EROInvalidStream>("bad reply")}; },
                   {Job_ + "EROInvalidStream: bad reply (Wait 1 hour and retry)"},
                   3600s,
                   {0, 400, 800}},
        PolicyCase{"RemoteErrorsWaitTheCounterSquaredUntilASuccess",
                   [](test::ServiceScript& s) {
                       for (int i = 0; i < 4; ++i)
                           s.blocks.push_back(test::Raise<EROException>("down"));
                       s.blocks.push_back(test::Result(1));
                       s.blocks.push_back(test::Raise<EROException>("down"));
                   },
                   {Job_ + "EROException: down (Wait 0s and retry)", Job_ + "EROException: down (Wait 1s and retry)",
                    Job_ + "EROException: down (Wait 4s and retry)", Job_ + "EROException: down (Wait 9s and retry)",
                    Job_ + "EROException: down (Wait 0s and retry)"},
                   0s + 1s + 4s + 10s + 0s, // 9 seconds are two 5-second slices
                   {0, 0, 0, 0, 0, 400, 400, 800}},
        PolicyCase{"PostRemoteErrorsHaveTheirOwnCounter",
                   [](test::ServiceScript& s) {
                       s.blocks = {test::Raise<EROException>("down")};
                       s.posts = {test::Raise<EROException>("down"), test::Raise<EROException>("down")};
                   },
                   {Job_ + "EROException: down (Wait 0s and retry)", Job_ + "EROException: down (Wait 0s and retry)",
                    Job_ + "EROException: down (Wait 1s and retry)"},
                   1s,
                   {0, 0, 400, 800}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(WorkerPolicyTest, AnswersTheFailureByItsPolicyAndCompletes)
{
    GetParam().script(script);
    Run(Job(1000));
    EXPECT_EQ(logged, GetParam().lines);
    EXPECT_EQ(clock.Slept, GetParam().waited);
    EXPECT_EQ(BlockStarts(), GetParam().blockStarts);
    EXPECT_TRUE(Finished());
    EXPECT_FALSE(fs::exists(QueuedCopy()));
}

TEST_F(WorkerTest, FromTheEighteenthRemoteErrorInARowEachWaitsADay)
{
    for (int i = 0; i < 19; ++i)
        script.blocks.push_back(test::Raise<EROException>("down"));
    Run(Job(10));
    ASSERT_EQ(logged.size(), 19u);
    EXPECT_EQ(logged[16], Job_ + "EROException: down (Wait 256s and retry)");
    EXPECT_EQ(logged[17], Job_ + "EROException: down (Wait 24 hours and retry)");
    EXPECT_EQ(logged[18], Job_ + "EROException: down (Wait 24 hours and retry)");
    std::chrono::seconds waited{0};
    for (int n = 0; n <= 16; ++n)
        waited += std::chrono::seconds(n * n <= 5 ? n * n : (n * n + 4) / 5 * 5);
    EXPECT_EQ(clock.Slept, waited + 2 * 86400s);
    EXPECT_TRUE(Finished());
}

TEST_F(WorkerTest, TerminationDuringADayLongWaitEndsTheWorkerWithinASlice)
{
    script.blocks = {test::Result(0)};
    TK4ClientWorker* running = nullptr;
    clock.AfterSleep = [&](std::chrono::milliseconds) { running->Terminate(); };
    Run(Job(1000), [&](TK4ClientWorker& worker) { running = &worker; });
    EXPECT_EQ(clock.Slept, 5s);
    EXPECT_EQ(logged.back(), "Debug Terminated set so waking up K4ClientWorker thread");
    EXPECT_EQ(events, (std::vector<std::string>{"OnUploadStart", "OnBlockStart", "OnBlockEnd", "OnUploadEnd"}));
    EXPECT_TRUE(script.Calls("PostFile").empty());
    EXPECT_TRUE(fs::exists(QueuedCopy()));
}

TEST_F(WorkerTest, ASuccessfulPostEndsThePostEvenWhenTerminationArrivedDuringIt)
{
    TK4ClientWorker* running = nullptr;
    script.posts = {{1, nullptr, [&] { running->Terminate(); }}};
    Run(Job(10), [&](TK4ClientWorker& worker) { running = &worker; });
    EXPECT_EQ(script.Calls("PostFile").size(), 1u);
    EXPECT_EQ(events.back(), "OnPostEnd");
    EXPECT_FALSE(Finished()); // the finish step no longer runs
}

TEST_F(WorkerTest, AWorkerStoppedBeforeItRunsDoesNothing)
{
    Run(Job(1000), [](TK4ClientWorker& worker) { worker.Terminate(); });
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(script.calls.empty());
    EXPECT_TRUE(fs::exists(QueuedCopy()));
}

TEST_F(WorkerTest, EscapedErrorsAreLoggedAndTheJobIsNotFinished)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {"answer outside the enumeration", [&] { script.blocks = {test::Result(7)}; },
         "EQTXUnexpectedState (Unexpected enumeration value)"},
        {"post answer outside the enumeration", [&] { script.posts = {test::Result(2)}; },
         "EQTXUnexpectedState (Unexpected enumeration value)"},
        {"other error class", [&] { script.blocks = {test::Raise<EConvertError>("not a number")}; },
         "EConvertError (not a number)"},
        {"queued copy missing", [&] { fs::remove(QueuedCopy()); }, "EFOpenError (Cannot open file"},
    };
    for (const Case& c : cases) {
        auto job = Job(1000);
        events.clear();
        c.arrange();
        Run(std::move(job));
        EXPECT_FALSE(Finished()) << c.name;
        // The phase that was running still ends with its closing event.
        EXPECT_TRUE(events.back() == "OnUploadEnd" || events.back() == "OnPostEnd") << c.name;
        EXPECT_NE(test::ReadFile(install.Dir().Path() / "worker.log").find(",Error," + c.logLine), std::string::npos)
            << c.name;
    }
}

TEST_F(WorkerTest, ShortWaitsAreOneSleepAndLongOnesFiveSecondSlices)
{
    TK4ClientWorker worker(Job(0), script.Factory());
    for (const auto& [seconds, slept] : std::vector<std::pair<int, std::chrono::seconds>>{
             {0, 0s}, {3, 3s}, {5, 5s}, {6, 10s}, {9, 10s}, {10, 10s}, {3600, 3600s}}) {
        clock.Slept = 0ms;
        worker.WaitSeconds(seconds);
        EXPECT_EQ(clock.Slept, slept) << seconds;
    }
}

} // namespace
} // namespace k4
