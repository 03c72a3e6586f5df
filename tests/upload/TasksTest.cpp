#include "upload/Tasks.h"

#include "upload/K4Queue.h"
#include "upload/TaskActions.h"

#include "QueueFixture.h"
#include "TestDoubles.h"
#include "model/dmK4Support.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"

namespace k4 {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

const TDateTime Now = EncodeDateTime(2026, 12, 16, 12, 0, 0);
constexpr TDateTime Minute = 1.0 / 1440;
constexpr TDateTime Second = 1.0 / 86400;

std::string Text(TDateTime value)
{
    return DateTimeToStr(value);
}

// One job element; dates of 0 are left out.
std::string Job(const std::string& id, TDateTime created, TDateTime lastSuccess, TDateTime completed,
                const std::string& more = "")
{
    std::string job = "<job fileId=\"" + id + "\" project=\"P-" + id + "\"";
    for (const auto& [name, value] :
         {std::pair{"created", created}, {"lastSuccess", lastSuccess}, {"completed", completed}})
        if (value != 0)
            job += std::string(" ") + name + "=\"" + Text(value) + "\"";
    return job + " " + more + "/>";
}

class TasksTest : public test::QueueFixture {
protected:
    TdataK4Support data_;
    DataSet& tasks_ = data_.cdsTasks;
    test::FixedClock clock_{Now};

    // The queued copy of a job.
    void QueueCopy(const std::string& id) { dir_.Write("PF/DuvoroDuzo/K4/Client/Queue/{" + id + "}", "sealed"); }
    std::string CopyPath(const std::string& id) const { return (Queue() / ("{" + id + "}")).string(); }

    // The row of a job, by its braced identifier; -1 when none.
    int RowOf(const std::string& id) const
    {
        for (int row = 0; row < tasks_.RecordCount(); ++row)
            if (tasks_.Text(row, TaskField::FILEID) == "{" + id + "}")
                return row;
        return -1;
    }
    std::string TextOf(const std::string& id) const { return tasks_.Text(RowOf(id), TaskField::TEXT); }
    int ResultOf(const std::string& id) const { return tasks_.Integer(RowOf(id), TaskField::RESULT); }
};

// Each job's findings, in their order, and its level.
TEST_F(TasksTest, AssessesEveryJob)
{
    const TDateTime yesterday = Now - 1;
    WriteSnapshot(Index(Job("done", Now - 2, 0, yesterday) + Job("new5", Now - 5 * Minute, 0, 0) +
                        Job("new11", Now - 11 * Minute, 0, 0) + Job("new1059", Now - 10 * Minute - 59 * Second, 0, 0) +
                        Job("ahead", Now + 7 * Minute, 0, 0) + Job("going", Now - 1, Now - 3 * Minute, 0) +
                        Job("stalled", Now - 1, Now - 11 * Minute, 0) +
                        Job("stuck", Now - 1, Now - 1, 0, R"(confirmBeforeUpload="true")") +
                        Job("asks", Now - 2, 0, yesterday, R"(confirmBeforeUpload="1")") + Job("undated", 0, 0, 0)));
    for (const char* id : {"new5", "new11", "new1059", "ahead", "going", "stalled", "undated"})
        QueueCopy(id);
    LoadTasks(tasks_);

    const std::string missing = "File not found at " + CopyPath("stuck") + "\r\n";
    const struct {
        const char* id;
        int result;
        std::string text;
    } expected[] = {
        {"done", 0, ""},
        {"new5", 1, "Task not started. Created " + Text(Now - 5 * Minute) + "\r\n"},
        {"new11", 2, "Task not started. Created " + Text(Now - 11 * Minute) + "\r\n"},
        {"new1059", 1, "Task not started. Created " + Text(Now - 10 * Minute - 59 * Second) + "\r\n"},
        {"ahead", 1, "Task not started. Created " + Text(Now + 7 * Minute) + "\r\n"},
        {"going", 0, "Task incomplete. Last success " + Text(Now - 3 * Minute) + "\r\n"},
        {"stalled", 1, "Task incomplete. Last success " + Text(Now - 11 * Minute) + "\r\n"},
        {"stuck", 2, // the cause of the light leads
         missing + "Task incomplete. Last success " + Text(Now - 1) + "\r\n" +
             "Explicit permission required to send file.\r\n"},
        {"asks", 2, "Explicit permission required to send file.\r\n"},
        {"undated", 2, "Task not started. Created: no date\r\n"},
    };
    ASSERT_EQ(tasks_.RecordCount(), static_cast<int>(std::size(expected)));
    for (const auto& row : expected) {
        EXPECT_EQ(TextOf(row.id), row.text) << row.id;
        EXPECT_EQ(ResultOf(row.id), row.result) << row.id;
    }
    // The usual insert: the last job comes first.
    EXPECT_EQ(RowOf("undated"), 0);
    EXPECT_EQ(RowOf("done"), tasks_.RecordCount() - 1);
}

TEST_F(TasksTest, RowsHoldEveryFieldOfTheJob)
{
    WriteSnapshot(Index(R"(<job fileId="1" created=")" + Text(Now - 1) +
                        R"(" filePath="C:\Out" fileName="a.csv" friendlyFileName="A.csv" startByte="800"
                        blockSize="400" project="Audit" reportName="HbA1c" targetKey="NDA"
                        targetURL="https://k4.example.org" practiceCode="P1" deleteFileOnCompletion="True"
                        notes="n"/>)"));
    QueueCopy("1");
    LoadTasks(tasks_);
    ASSERT_EQ(tasks_.RecordCount(), 1);
    tasks_.First();
    EXPECT_EQ(tasks_.AsString("PROVIDER"), "K4");
    EXPECT_EQ(tasks_.AsString("FILEID"), "{1}");
    EXPECT_EQ(tasks_.AsDateTime("CREATED"), Now - 1);
    // Unset dates are the zero date-time, not empty.
    EXPECT_EQ(tasks_.Value(TaskField::LASTSUCCESS), FieldValue(TDateTime{0}));
    EXPECT_EQ(tasks_.Value(TaskField::COMPLETED), FieldValue(TDateTime{0}));
    EXPECT_EQ(tasks_.AsString("FILEPATH") + "|" + tasks_.AsString("FILENAME") + "|" +
                  tasks_.AsString("FRIENDLYFILENAME") + "|" + tasks_.AsString("PROJECT") + "|" +
                  tasks_.AsString("REPORTNAME") + "|" + tasks_.AsString("TARGETKEY") + "|" +
                  tasks_.AsString("TARGETURL") + "|" + tasks_.AsString("PRACTICECODE") + "|" + tasks_.AsString("NOTES"),
              "C:\\Out|a.csv|A.csv|Audit|HbA1c|NDA|https://k4.example.org|P1|n");
    EXPECT_EQ(tasks_.AsInteger("STARTBYTE"), 800);
    EXPECT_EQ(tasks_.AsInteger("BLOCKSIZE"), 400);
    EXPECT_FALSE(tasks_.AsBoolean("CONFIRMBEFOREUPLOAD"));
    EXPECT_TRUE(tasks_.AsBoolean("DELETEFILEONCOMPLETION"));
}

// A failing store or value ends the fill before any row.
TEST_F(TasksTest, FailuresLeaveNoRows)
{
    WriteSnapshot(Index(Job("1", Now, 0, 0) + R"(<job fileId="2" startByte="x"/>)"));
    tasks_.Insert();
    EXPECT_THROW(LoadTasks(tasks_), EConvertError);
    EXPECT_EQ(tasks_.RecordCount(), 0);
    fs::remove_all(Store());
    EXPECT_THROW(LoadTasks(tasks_), EOleSysError);
    EXPECT_EQ(tasks_.RecordCount(), 0);
}

// A snapshot that does not parse is one Problem row saying why and what to do.
TEST_F(TasksTest, ASnapshotThatCannotBeReadIsOneProblemRow)
{
    WriteSnapshot(Index(Job("1", Now, 0, 0)).substr(0, 80));
    LoadTasks(tasks_);
    ASSERT_EQ(tasks_.RecordCount(), 1);
    EXPECT_EQ(tasks_.Integer(0, TaskField::RESULT), 2);
    EXPECT_EQ(tasks_.Text(0, TaskField::PROJECT), "indexSnapshot.xml");
    EXPECT_EQ(
        tasks_.Text(0, TaskField::REPORTNAME).rfind("The upload queue snapshot indexSnapshot.xml cannot be read: ", 0),
        0u);
    EXPECT_NE(tasks_.Text(0, TaskField::TEXT).find("restore indexSnapshot.xml in its store " + Store().string()),
              std::string::npos);
}

// Listing needs no token: a token file others may read is refused only where
// it is used, and the jobs are listed.
TEST_F(TasksTest, ATokenFileOthersMayReadDoesNotStopTheListing)
{
    const std::string token =
        dir_.Write("PF/DuvoroDuzo/K4/Client/service.token", "{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}");
    fs::permissions(token, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WriteSnapshot(Index(Job("1", Now, 0, 0) + Job("2", Now, 0, 0)));
    LoadTasks(tasks_);
    EXPECT_EQ(tasks_.RecordCount(), 2);
}

// The queued copy is a file in the queue folder, named by the identifier: an
// identifier with a path in it names none.
TEST_F(TasksTest, IdentifiersNameOnlyFilesInTheQueueFolder)
{
    dir_.Write("PF/DuvoroDuzo/K4/Client/{x}", "outside");
    WriteSnapshot(Index(Job("../{x", Now, 0, 0) + Job("Abc", Now, 0, 0)));
    dir_.Write("PF/DuvoroDuzo/K4/Client/Queue/{aBC}", "sealed");
    LoadTasks(tasks_);
    EXPECT_EQ(ResultOf("Abc"), 1) << TextOf("Abc");
    EXPECT_NE(TextOf("../{x").find("File not found at"), std::string::npos);
}

class AbandonTest : public TasksTest {
protected:
    // Both the snapshot and index.xml hold the jobs; the rows are loaded and
    // the row of id is current.
    void Prepare(const std::string& jobs, const std::string& id)
    {
        WriteSnapshot(Index(jobs));
        WriteIndex(Index(jobs));
        LoadTasks(tasks_);
        tasks_.SetCurrentRow(RowOf(id));
    }
    std::string Abandon()
    {
        return AbandonTask(tasks_, abandoned_, prompt_, [this](std::string_view name, bool exact) {
            asked_.push_back(std::string(name) + (exact ? " exact" : " prefix"));
            return clientRunning_;
        });
    }

    test::ScriptedPrompt prompt_;
    AbandonedTasks abandoned_;
    bool clientRunning_ = false;
    std::vector<std::string> asked_;
};

TEST_F(AbandonTest, CompletedRowsAreLeftAlone)
{
    WriteSnapshot(Index(Job("1", Now - 1, 0, Now - 0.5)));
    LoadTasks(tasks_);
    tasks_.First();
    Abandon();
    EXPECT_TRUE(asked_.empty());
    EXPECT_TRUE(prompt_.Questions.empty());
    EXPECT_EQ(prompt_.Notices, std::vector<std::string>{"Task not abandoned: it is already completed"});
    EXPECT_FALSE(fs::exists(IndexFile()));
}

TEST_F(AbandonTest, NotWhileTheClientRuns)
{
    Prepare(Job("1", Now - 1, 0, 0), "1");
    QueueCopy("1");
    clientRunning_ = true;
    const std::string index = ReadFile(IndexFile());
    Abandon();
    EXPECT_EQ(asked_, std::vector<std::string>{"K4Client prefix"});
    EXPECT_EQ(prompt_.Informs, std::vector<std::string>{"K4 Client is running\r\n\r\nK4 Client must be stopped in "
                                                        "order to update the queue\r\n\r\nPlease stop K4 and retry"});
    EXPECT_TRUE(prompt_.Questions.empty());
    EXPECT_EQ(ReadFile(IndexFile()), index);
    EXPECT_TRUE(fs::exists(CopyPath("1")));
}

TEST_F(AbandonTest, OnlyYesAbandons)
{
    Prepare(
        Job("1", Now - 1, 0, 0, R"(friendlyFileName="Audit.csv" targetURL="https://k4.example.org" practiceCode="P1")"),
        "1");
    QueueCopy("1");
    const std::string index = ReadFile(IndexFile());
    prompt_.Answers = {false};
    Abandon();
    EXPECT_EQ(prompt_.Questions, std::vector<std::string>{"You have requested to abandon an K4 task\r\n\r\n"
                                                          "FriendlyFileName: Audit.csv\r\n"
                                                          "URL:              https://k4.example.org\r\n"
                                                          "Practice code:    P1\r\n\r\nDo you wish to abandon it?"});
    EXPECT_EQ(ReadFile(IndexFile()), index);
    EXPECT_TRUE(fs::exists(CopyPath("1")));
}

// The copy goes, the source only when the job asks, and index.xml marks the
// job completed now; the rows are loaded again.
TEST_F(AbandonTest, AbandonsTheJobOfTheRow)
{
    const std::string source = dir_.Write("Vellix/Out/a.csv", "data");
    const std::string kept = dir_.Write("Vellix/Out/b.csv", "data");
    const std::string folder = (dir_.Path() / "Vellix" / "Out").string();
    Prepare(Job("1", Now - 1, 0, 0, "filePath=\"" + folder + "\" fileName=\"a.csv\" deleteFileOnCompletion=\"True\"") +
                Job("2", Now - 1, 0, 0, "filePath=\"" + folder + "\\\" fileName=\"b.csv\""),
            "1");
    QueueCopy("1");
    QueueCopy("2");
    WriteSnapshot(Index(""));
    prompt_.Answers = {true, true};
    Abandon();
    EXPECT_FALSE(fs::exists(CopyPath("1")));
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(tasks_.RecordCount(), 0) << "loaded again";

    // The snapshot still holds the job unfinished: its row shows the index's completion at once.
    WriteSnapshot(Index(Job("2", Now - 1, 0, 0, R"(friendlyFileName="b.csv" practiceCode="P1")")));
    LoadTasks(tasks_);
    EXPECT_EQ(ResultOf("2"), 2);
    EXPECT_EQ(Abandon(), "{2}");
    EXPECT_FALSE(fs::exists(CopyPath("2")));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(std::get<TDateTime>(tasks_.Value(RowOf("2"), TaskField::COMPLETED)), Now);
    const std::string waiting =
        "Task abandoned at " + Text(Now) + ": waiting for the K4 client to update its queue snapshot\r\n";
    EXPECT_EQ(ResultOf("2"), 0);
    EXPECT_EQ(TextOf("2"), waiting);
    EXPECT_EQ(prompt_.Notices.back(), "Task abandoned: b.csv (P1)");

    // A refresh before the client rewrites its snapshot shows the job so too;
    // once the snapshot has it completed, the snapshot's row is shown.
    LoadTasks(tasks_, abandoned_);
    EXPECT_EQ(std::get<TDateTime>(tasks_.Value(RowOf("2"), TaskField::COMPLETED)), Now);
    EXPECT_EQ(TextOf("2"), waiting);
    WriteSnapshot(Index(Job("2", Now - 1, 0, Now - Minute)));
    LoadTasks(tasks_, abandoned_);
    EXPECT_EQ(std::get<TDateTime>(tasks_.Value(RowOf("2"), TaskField::COMPLETED)), Now - Minute);
    EXPECT_EQ(TextOf("2"), "");
    WriteSnapshot(Index(Job("2", Now - 1, 0, 0)));
    LoadTasks(tasks_, abandoned_);
    EXPECT_EQ(ResultOf("2"), 2) << "forgotten once the snapshot caught up";

    TK4Queue queue(false);
    EXPECT_EQ(queue.GetJob("{1}")->completed, Now);
    EXPECT_EQ(queue.GetJob("{2}")->completed, Now);
}

// Errors reach the caller with nothing deleted and the rows as they were.
TEST_F(AbandonTest, AJobMissingFromTheIndexChangesNothing)
{
    for (const auto& [index, error] : {std::pair{Index(Job("2", Now, 0, 0)), "Job not found"},
                                       {Index(Job("1", Now, 0, 0) + Job("1", Now, 0, 0)), "More than one job found"}}) {
        Prepare(Job("1", Now - 1, 0, 0), "1");
        QueueCopy("1");
        WriteIndex(index);
        WriteSnapshot(Index(""));
        prompt_.Answers = {true};
        try {
            Abandon();
            ADD_FAILURE() << error;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), error);
        }
        EXPECT_TRUE(fs::exists(CopyPath("1")));
        EXPECT_EQ(tasks_.RecordCount(), 1) << "not loaded again";
        EXPECT_EQ(ReadFile(IndexFile()), index);
    }
}

class RecordingTaskHost : public ITaskActionsHost {
public:
    void ShowTaskDetails() override { ++shown; }
    int shown = 0;
};

// The row buttons: the details, the "not implemented" notice, and the
// abandoned job's row current again after the rows are loaded anew.
TEST_F(AbandonTest, RowButtonsActOnTheCurrentRow)
{
    RecordingTaskHost host;
    TaskActions actions(tasks_, abandoned_, prompt_, host, [](std::string_view, bool) { return false; });
    Prepare(Job("1", Now - 1, 0, 0) + Job("2", Now - 1, 0, 0) + Job("3", Now - 1, 0, 0), "2");
    actions.TaskRowButtonClicked(TaskViewButton);
    actions.TaskRowButtonClicked(TaskDeleteButton);
    actions.TaskRowButtonClicked(TaskDeleteButton + 1);
    EXPECT_EQ(host.shown, 1);
    EXPECT_EQ(prompt_.Informs, std::vector<std::string>{"Delete task : Not implemented"});

    tasks_.SetCurrentRow(RowOf("1"));
    prompt_.Answers = {true};
    actions.TaskRowButtonClicked(TaskAbandonButton);
    ASSERT_TRUE(prompt_.Notices.back().starts_with("Task abandoned")) << prompt_.Notices.back();
    EXPECT_EQ(tasks_.CurrentRow(), RowOf("1"));
    EXPECT_NE(RowOf("1"), 0) << "a reload alone would leave the first row current";
}

} // namespace
} // namespace k4
