/*
 * Tests TK4Queue in two modes: a default-built queue reads indexSnapshot.xml from the store once
 * OpenLibrary has run, and TK4Queue(false) reads and rewrites index.xml in the client Queue
 * folder. QueueFixture builds both folders in a scratch directory and sets dd/mm/yyyy dates. The
 * tests cover reading job attributes and their defaults, parse and conversion errors, lookup by
 * braced identifier, MarkCompleted's byte-for-byte rewrite, replacement of the index rather than
 * writing into it, and concurrent completions.
 */
#include "upload/K4Queue.h"

#include "QueueFixture.h"
#include "TestDoubles.h"
#include "framework/QTXXmlUtils.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <thread>

namespace k4 {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;

// The bare form of BracedId; lookups take the braced form, and the test of GetJob shows that
// passing this bare form finds nothing.
constexpr const char* Id = "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D";
constexpr const char* BracedId = "{A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D}";

class K4QueueTest : public test::QueueFixture {
protected:
    // Every job of the snapshot, or the error message of the read.
    std::string ReadSnapshotJobs(TOwnerList<TK4ClientJob>& jobs)
    {
        // Snapshot mode: OpenLibrary must run before GetAllJobs, and it throws EOleSysError when
        // the store folder is missing.
        TK4Queue queue;
        queue.OpenLibrary();
        try {
            queue.GetAllJobs(jobs);
            return {};
        } catch (const Exception& e) {
            // The class name is kept so that a test can tell an EXmlParseError from an
            // EConvertError; an empty result means the read succeeded.
            return e.ClassName() + ": " + e.Message();
        }
    }

    // Returns only the message, or an empty string when the action does not throw; exceptions that
    // are not Exception are not caught and pass out of the test.
    static std::string ErrorOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }
};

TEST_F(K4QueueTest, FileModeCreatesTheEmptyIndexWhenMissing)
{
    // In file mode a missing index.xml is written as EmptyQueueIndex on first use and then read as
    // zero jobs.
    TK4Queue queue(false);
    TOwnerList<TK4ClientJob> jobs;
    queue.GetAllJobs(jobs);
    EXPECT_EQ(jobs.Count(), 0);
    EXPECT_EQ(ReadFile(IndexFile()), EmptyQueueIndex);
}

// An empty snapshot is an empty queue; a broken one or a broken index is said
// so, with the parser's message and where it stopped, and nothing is written.
TEST_F(K4QueueTest, EmptyQueuesHoldNoJobsAndBrokenOnesCannotBeRead)
{
    // An empty snapshot gives an empty job list, not a parse error.
    WriteSnapshot("");
    TOwnerList<TK4ClientJob> jobs;
    EXPECT_EQ(ReadSnapshotJobs(jobs), "");
    EXPECT_EQ(jobs.Count(), 0);
    WriteSnapshot("<K4QueueIndex><job fileId='x'>");
    EXPECT_EQ(ReadSnapshotJobs(jobs), "EXmlParseError: The upload queue snapshot indexSnapshot.xml cannot be read: "
                                      "Start-end tags mismatch at 29");
    WriteSnapshot("not xml at all");
    EXPECT_EQ(ReadSnapshotJobs(jobs), "EXmlParseError: The upload queue snapshot indexSnapshot.xml cannot be read: "
                                      "No document element found at 13");
    // The list passed in stays empty after the failed reads.
    EXPECT_EQ(jobs.Count(), 0);

    const std::string broken = "<K4QueueIndex><job fileId=\"" + std::string(Id) + "\">";
    WriteIndex(broken);
    TK4Queue queue(false);
    EXPECT_EQ(ErrorOf([&] { queue.MarkCompleted(BracedId); }), "The upload queue index " + IndexFile().string() +
                                                                   " cannot be read: Start-end tags mismatch at " +
                                                                   std::to_string(broken.size() - 1));
    // The failed MarkCompleted leaves the broken index byte for byte as it was.
    EXPECT_EQ(ReadFile(IndexFile()), broken);
}

TEST_F(K4QueueTest, ReadsEveryAttributeOfAJob)
{
    // Dates are read as dd/mm/yyyy, so 05/03/2026 is 5 March. "$100" is hexadecimal, 0x100 = 256.
    // Both "TRUE" and "1" read as true. Entities are decoded, the child element, the text and the
    // unknown attribute are ignored, and the token attribute is never taken.
    WriteSnapshot(Index(std::string(R"(<job fileId=")") + Id +
                        R"(" created="05/03/2026 14:07:09" lastSuccess="05/03/2026" completed="06/03/2026 00:00:01"
                        filePath="C:\Out\" fileName="a &amp; b.csv" friendlyFileName="Audit.csv"
                        startByte="-8192" blockSize="$100" project="Diabetes" reportName="HbA1c"
                        targetKey="NDA" targetURL="https://k4.example.org/up" token="not this one"
                        practiceCode="P12345" confirmBeforeUpload="TRUE" deleteFileOnCompletion="1"
                        notes=" spaced " other="ignored"><project>not read</project>text</job>)"));
    TOwnerList<TK4ClientJob> jobs;
    ASSERT_EQ(ReadSnapshotJobs(jobs), "");
    ASSERT_EQ(jobs.Count(), 1);
    const TK4ClientJob& job = jobs[0];
    EXPECT_EQ(job.fileId, BracedId);
    EXPECT_EQ(job.created, EncodeDateTime(2026, 3, 5, 14, 7, 9));
    EXPECT_EQ(job.lastSuccess, EncodeDateTime(2026, 3, 5));
    EXPECT_EQ(job.completed, EncodeDateTime(2026, 3, 6, 0, 0, 1));
    EXPECT_EQ(job.filePath, "C:\\Out\\");
    EXPECT_EQ(job.fileName, "a & b.csv");
    EXPECT_EQ(job.friendlyFileName, "Audit.csv");
    EXPECT_EQ(job.startByte, -8192);
    EXPECT_EQ(job.blockSize, 256);
    EXPECT_EQ(job.project, "Diabetes");
    EXPECT_EQ(job.reportName, "HbA1c");
    EXPECT_EQ(job.targetKey, "NDA");
    EXPECT_EQ(job.targetURL, "https://k4.example.org/up");
    EXPECT_EQ(job.token, ""); // never from the index; no token file here
    EXPECT_EQ(job.practiceCode, "P12345");
    EXPECT_TRUE(job.confirmBeforeUpload);
    EXPECT_TRUE(job.deleteFileOnCompletion);
    EXPECT_EQ(job.notes, " spaced ");
}

TEST_F(K4QueueTest, AJobWithoutAttributesHasItsDefaults)
{
    // With no attributes, every number and date is 0, every flag is false and every string is
    // empty, but the identifier is still braced and reads as "{}".
    WriteSnapshot(Index("<job/>"));
    TOwnerList<TK4ClientJob> jobs;
    ASSERT_EQ(ReadSnapshotJobs(jobs), "");
    ASSERT_EQ(jobs.Count(), 1);
    const TK4ClientJob& job = jobs[0];
    EXPECT_EQ(job.fileId, "{}");
    EXPECT_EQ(job.created, 0);
    EXPECT_EQ(job.lastSuccess, 0);
    EXPECT_EQ(job.completed, 0);
    EXPECT_EQ(job.startByte, 0);
    EXPECT_EQ(job.blockSize, 0);
    EXPECT_FALSE(job.confirmBeforeUpload);
    EXPECT_FALSE(job.deleteFileOnCompletion);
    EXPECT_EQ(job.filePath + job.fileName + job.friendlyFileName + job.project + job.reportName + job.targetKey +
                  job.targetURL + job.practiceCode + job.notes,
              "");
}

TEST_F(K4QueueTest, JobsAtAnyDepthInDocumentOrder)
{
    // Job elements are found under any root and at any depth, in document order, and every fileId
    // is returned wrapped in braces.
    WriteSnapshot(R"(<?xml version="1.0"?><index><job fileId="1"/><group><job fileId="2"/></group>)"
                  R"(<other/><job fileId="3"/></index>)");
    TOwnerList<TK4ClientJob> jobs;
    ASSERT_EQ(ReadSnapshotJobs(jobs), "");
    ASSERT_EQ(jobs.Count(), 3);
    EXPECT_EQ(jobs[0].fileId + jobs[1].fileId + jobs[2].fileId, "{1}{2}{3}");

    TK4Queue queue;
    queue.OpenLibrary();
    TOwnerList<TK4ClientJob> selected;
    // The predicate is applied to the job elements and compares the raw attribute, so it uses '2'
    // rather than '{2}'; jobs 1 and 3 remain, in order.
    queue.SelectJobs(selected, "[@fileId!='2']");
    ASSERT_EQ(selected.Count(), 2);
    EXPECT_EQ(selected[1].fileId, "{3}");
}

// A malformed value ends the read with the conversion error; the jobs before
// it stay in the list.
TEST_F(K4QueueTest, MalformedValuesFailTheRead)
{
    // Each case puts its attributes on the middle of three jobs, so a failure leaves only job 1 in
    // the list. In the last case "True" and "0" are valid booleans, and an empty created is
    // accepted even though an empty blockSize is not.
    const struct {
        const char* attributes;
        const char* error;
    } cases[] = {
        {R"(startByte="12a")", "EConvertError: '12a' is not a valid integer value"},
        {R"(blockSize="")", "EConvertError: '' is not a valid integer value"},
        {R"(created="2026-03-05")", "EConvertError: '2026-03-05' is not a valid date and time"},
        {R"(completed="31/02/2026")", "EConvertError: '31/02/2026' is not a valid date and time"},
        {R"(confirmBeforeUpload="yes")", "EConvertError: 'yes' is not a valid boolean value"},
        {R"(deleteFileOnCompletion="True" confirmBeforeUpload="0" created="")", ""},
    };
    for (const auto& c : cases) {
        WriteSnapshot(
            Index(R"(<job fileId="1"/><job fileId="2" )" + std::string(c.attributes) + R"(/><job fileId="3"/>)"));
        TOwnerList<TK4ClientJob> jobs;
        EXPECT_EQ(ReadSnapshotJobs(jobs), c.error) << c.attributes;
        // A non-empty error string means only the job before the malformed one was read.
        EXPECT_EQ(jobs.Count(), *c.error ? 1 : 3) << c.attributes;
    }
}

TEST_F(K4QueueTest, FindsOneJobByItsBracedIdentifier)
{
    // "1111" shows that a short identifier is matched as text, and the two "dup" jobs make lookups
    // ambiguous.
    WriteIndex(Index(R"(<job fileId="1111"/><job fileId=")" + std::string(Id) +
                     R"(" reportName="Mine"/><job fileId="dup"/><job fileId="dup"/>)"));
    TK4Queue queue(false);
    EXPECT_EQ(queue.GetJob(BracedId)->reportName, "Mine");
    // Passing the bare Id loses its first and last characters to the brace stripping, so nothing
    // matches.
    EXPECT_EQ(ErrorOf([&] { queue.GetJob(Id); }), "Job not found"); // loses its first and last character
    EXPECT_EQ(ErrorOf([&] { queue.GetJob("{dup}"); }), "More than one job found");
    EXPECT_EQ(ErrorOf([&] { queue.MarkCompleted("{dup}"); }), "More than one job found");
    TOwnerList<TK4ClientJob> all;
    queue.GetAllJobs(all);
    // The failed lookups and the refused completion changed nothing: all four jobs are still
    // there.
    EXPECT_EQ(all.Count(), 4);
}

// An identifier never changes what the query asks: quotes and XPath in it are
// compared as text.
TEST_F(K4QueueTest, IdentifiersCannotChangeTheQuery)
{
    WriteIndex(Index(R"(<job fileId="a"/><job fileId="b&quot;x"/>)"));
    TK4Queue queue(false);
    // Each identifier tries to close the quoted value, add an alternative, use a wildcard or end
    // the predicate; each must match no job at all.
    for (const char* hostile : {"{\"] | //job[@fileId=\"a}", "{a\" or \"1\"=\"1}", "{*}", "{']}"})
        EXPECT_EQ(ErrorOf([&] { queue.GetJob(hostile); }), "Job not found") << hostile;
    EXPECT_EQ(queue.GetJob("{b\"x}")->fileId, "{b\"x}");
}

TEST_F(K4QueueTest, SnapshotCannotBeSaved)
{
    const std::string snapshot = Index(R"(<job fileId=")" + std::string(Id) + R"("/>)");
    WriteSnapshot(snapshot);
    TK4Queue queue;
    queue.OpenLibrary();
    // Snapshot mode refuses to save. The snapshot keeps its text and no index.xml is created.
    EXPECT_EQ(ErrorOf([&] { queue.MarkCompleted(BracedId); }), "Can't save indexSnapshot");
    EXPECT_EQ(ReadFile(Store() / "indexSnapshot.xml"), snapshot);
    EXPECT_FALSE(fs::exists(IndexFile()));
}

TEST_F(K4QueueTest, WithoutTheStoreTheSnapshotCannotBeRead)
{
    fs::remove_all(Store());
    TK4Queue queue;
    EXPECT_THROW(queue.OpenLibrary(), EOleSysError);
}

// MarkCompleted changes the completed attribute alone: every other byte that
// the XML library keeps goes back as it was (it drops blanks outside the root,
// writes "/>" for an empty element and "&gt;" as ">"), and the time reads back
// to the second.
TEST_F(K4QueueTest, MarkCompletedChangesOnlyTheCompletedAttribute)
{
    test::FixedClock clock(EncodeDateTime(2026, 12, 16, 9, 5, 7, 640));
    // A BOM, a comment, a processing instruction, CRLF indentation, an escaped "<" and a child
    // element all have to survive the two saves.
    const std::string before =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><!-- queue --><K4QueueIndex>\r\n"
        "  <job fileId=\"1\" completed=\"01/01/2026 10:00:00\" notes=\"caf\xC3\xA9 &lt;b>\"/>\r\n"
        "  <?client hint?>\r\n"
        "  <job fileId=\"" +
        std::string(Id) +
        "\" created=\"16/12/2026 09:00:00\"><extra>kept</extra></job>\r\n"
        "  <job fileId=\"3\" completed=\"01/01/2026 10:00:00\"/>\r\n"
        "</K4QueueIndex>";
    WriteIndex(before);
    TK4Queue queue(false);
    queue.MarkCompleted(BracedId);
    queue.MarkCompleted("{3}");

    std::string after = before;
    const std::string created = "created=\"16/12/2026 09:00:00\"";
    // A job that has no completed attribute gets one appended after its last attribute.
    after.insert(after.find(created) + created.size(), " completed=\"16/12/2026 09:05:07\"");
    const std::string third = "fileId=\"3\" completed=\"01/01/2026 10:00:00\"";
    // An existing completed value is replaced where it stands.
    after.replace(after.find(third), third.size(), "fileId=\"3\" completed=\"16/12/2026 09:05:07\"");
    EXPECT_EQ(ReadFile(IndexFile()), after);
    EXPECT_EQ(queue.GetJob(BracedId)->completed, EncodeDateTime(2026, 12, 16, 9, 5, 7));
}

// The live index is replaced, never written in place: a second name of the old
// file keeps the old text.
TEST_F(K4QueueTest, SavingNeverWritesIntoTheLiveIndex)
{
    const std::string before = Index(R"(<job fileId=")" + std::string(Id) + R"("/>)");
    WriteIndex(before);
    const fs::path oldName = dir_.Path() / "old-index.xml";
    // A hard link shares the file's contents, so writing into the index in place would also change
    // the text under oldName.
    fs::create_hard_link(IndexFile(), oldName);

    TK4Queue queue(false);
    queue.MarkCompleted(BracedId);
    EXPECT_EQ(ReadFile(oldName), before);
    EXPECT_NE(ReadFile(IndexFile()), before);
}

TEST_F(K4QueueTest, AFailedSaveLeavesTheIndexWhole)
{
#ifdef _WIN32
    GTEST_SKIP() << "a folder's read-only mode does not stop writes into it on Windows";
#else
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
#endif
    const std::string before = Index(R"(<job fileId=")" + std::string(Id) + R"("/>)");
    WriteIndex(before);
    // Without write permission on the Queue folder, no new file can be created beside the index,
    // and the save fails with EInOutError.
    fs::permissions(Queue(), fs::perms::owner_read | fs::perms::owner_exec);
    TK4Queue queue(false);
    EXPECT_THROW(queue.MarkCompleted(BracedId), EInOutError);
    // The permissions are restored before reading so that the checks and the fixture's cleanup can
    // reach the folder.
    fs::permissions(Queue(), fs::perms::owner_all);
    EXPECT_EQ(ReadFile(IndexFile()), before);
    // Only index.xml remains, so the failed save left no partial file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Queue()), fs::directory_iterator()), 1);
}

// Threads sharing one file-mode queue never interleave a load and a save, so
// no completion is lost.
TEST_F(K4QueueTest, ThreadsSharingAQueueLoseNoCompletion)
{
    std::string jobs;
    for (int i = 0; i < 8; ++i)
        jobs += "<job fileId=\"" + std::to_string(i) + "\"/>";
    WriteIndex(Index(jobs));
    TK4Queue queue(false);
    std::vector<std::thread> threads;
    // Each thread completes a different job. If one thread's load and save interleaved with
    // another's, an earlier completion would be overwritten and its job would read back as 0.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&queue, i] { queue.MarkCompleted("{" + std::to_string(i) + "}"); });
    for (std::thread& thread : threads)
        thread.join();
    TOwnerList<TK4ClientJob> all;
    queue.GetAllJobs(all);
    ASSERT_EQ(all.Count(), 8);
    for (int i = 0; i < all.Count(); ++i)
        EXPECT_NE(all[i].completed, 0) << all[i].fileId;
}

} // namespace
} // namespace k4
