/*
 * Checks TReportEventConfiguration against a rules XML document and its lock file kept in a
 * scratch store. The tests cover reading every rule, deleting one rule, and taking and releasing
 * the lock. Each test writes the document with RulesStore and runs a fresh configuration object,
 * through the fixture helpers or directly. It then inspects the saved document, the lock file's
 * text and the total time the fixed clock was asked to sleep. An empty lock file after a call
 * means the lock was released, including after a failed read or a failed Delete.
 */
#include "events/ReportEventConfiguration.h"

#include "RulesStore.h"
#include "Unprivileged.h"
#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"
#include "framework/QTXXmlUtils.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>

namespace k4 {
namespace {

using namespace std::chrono_literals;
using test::RulesXml;
using test::RuleXml;

// Name of the rules document inside the store folder.
const char* const Rules = "reportEvents.xml";
// Name of the lock file beside it; its text is the holder's name, and it is empty when free.
const char* const LockFile = "reportEvents.lck";

class ReportEventConfigurationTest : public ::testing::Test {
protected:
    // Uses a new configuration for each read and clears the list first, so rules holds only what
    // this read found.
    void ReadAll()
    {
        TReportEventConfiguration configuration;
        rules.Clear();
        configuration.GetAllRules(rules);
    }
    // Deletes through a new configuration, so each call takes and releases the lock on its own.
    void Delete(const char* practiceCode, const char* ruleId)
    {
        TReportEventConfiguration configuration;
        configuration.DeleteRule(practiceCode, ruleId);
    }

    test::RulesStore store;
    // The clock the lock waits on; Slept totals every wait it was asked for.
    test::FixedClock clock;
    TReportRuleList rules;
};

TEST_F(ReportEventConfigurationTest, ReadsEveryRuleInDocumentOrderAndReleasesTheLock)
{
    // The first rule sets every field plus colour, which no field reads. The second sits inside a
    // group element and is still found, in document order. The third has no ruleId at all.
    store.Write(Rules, RulesXml(RuleXml({{"ruleId", "0B5D6E7F-1A2B-4C3D-8E9F-101112131415"},
                                         {"practiceCode", "P12345"},
                                         {"project", "Diabetes audit"},
                                         {"reportName", "HbA1c"},
                                         {"reportId", "6F1C2B7E"},
                                         {"provider", "K4"},
                                         {"friendlyFileName", "hba1c.csv"},
                                         {"fileName", "out.csv"},
                                         {"preprocessor", "PreprocessorGetCSV.rePPCSV"},
                                         {"targetKey", "NDA"},
                                         {"targetURL", "https://k4.example.org/up?a=1&b=2"},
                                         {"permission", "2"},
                                         {"colour", "blue"}}) +
                                "<group>" + RuleXml({{"ruleId", "ABC"}, {"reportName", "Nested"}}) + "</group>" +
                                RuleXml({{"reportName", "No id"}})));
    ReadAll();
    ASSERT_EQ(rules.Count(), 3);
    const TReportRule& first = rules[0];
    // Identifiers come back wrapped in braces: ABC becomes {ABC}, and a missing one becomes {}.
    EXPECT_EQ(first.ruleId, "{0B5D6E7F-1A2B-4C3D-8E9F-101112131415}");
    EXPECT_EQ(first.practiceCode, "P12345");
    EXPECT_EQ(first.project, "Diabetes audit");
    EXPECT_EQ(first.reportName, "HbA1c");
    EXPECT_EQ(first.reportId, "{6F1C2B7E}");
    EXPECT_EQ(first.provider, "K4");
    EXPECT_EQ(first.friendlyFileName, "hba1c.csv");
    EXPECT_EQ(first.fileName, "out.csv");
    EXPECT_EQ(first.preprocessor, "PreprocessorGetCSV.rePPCSV");
    EXPECT_EQ(first.targetKey, "NDA");
    // The & characters of the URL come back as written.
    EXPECT_EQ(first.targetURL, "https://k4.example.org/up?a=1&b=2");
    EXPECT_EQ(first.permission, 2);
    EXPECT_EQ(rules[1].ruleId, "{ABC}");
    EXPECT_EQ(rules[1].reportName, "Nested");
    EXPECT_EQ(rules[2].ruleId, "{}");
    EXPECT_EQ(rules[2].reportId, "{}");
    // A missing permission reads as 0.
    EXPECT_EQ(rules[2].permission, 0);
    // An empty lock file shows the lock was released; zero sleep shows that a free lock is taken
    // without waiting.
    EXPECT_EQ(store.Read(LockFile), "");
    EXPECT_EQ(clock.Slept, 0ms);
}

TEST_F(ReportEventConfigurationTest, NoDocumentHoldsNoRules)
{
    // With no document in the store, the read gives an empty list rather than an error.
    ReadAll();
    EXPECT_EQ(rules.Count(), 0);
    EXPECT_FALSE(store.Has(Rules)) << "reading writes nothing but the lock";
}

// A document cut short or broken is said so, with the parser's message and
// where it stopped, and logged at Error; a Delete on it writes nothing.
TEST_F(ReportEventConfigurationTest, AMalformedDocumentCannotBeReadAndSaysWhere)
{
    // The error log goes into the store folder so that each case can look for its own Error line;
    // the path is reset to empty at the end.
    const std::filesystem::path log = store.dir.Path() / "K4Support.log";
    SetTextLogPath(log.string());
    struct Case {
        std::string Text;
        const char* Message;
    };
    // Both texts are cut off or closed wrongly; the expected message is the parser's own, with the
    // position where it stopped.
    const Case cases[] = {
        {"<ReportEvents><rule ruleId=\"A\">", "Start-end tags mismatch at 30"},
        {"<ReportEvents><rule/></Report>", "Start-end tags mismatch at 23"},
    };
    for (const Case& c : cases) {
        store.Write(Rules, c.Text);
        const std::string expected = std::string("The report event rules cannot be read: ") + c.Message;
        try {
            ReadAll();
            // Reaching this line means the broken text was accepted.
            ADD_FAILURE() << "read as " << rules.Count() << " rules: " << c.Text;
        } catch (const EXmlParseError& e) {
            EXPECT_EQ(e.Message(), expected);
        }
        // Delete fails on the same error before writing, so the document keeps its broken text and
        // the lock is free again.
        EXPECT_THROW(Delete("P1", "{A}"), EXmlParseError);
        EXPECT_EQ(store.Read(Rules), c.Text);
        EXPECT_EQ(store.Read(LockFile), "");
        // The log line holds the level between commas, then the same message the exception
        // carried.
        EXPECT_NE(test::ReadFile(log).find(",Error," + expected), std::string::npos) << test::ReadFile(log);
    }
    SetTextLogPath("");
}

// Nesting far beyond a rules document is refused as it is read: a Delete
// leaves it as it was instead of writing it back indented at every level.
TEST_F(ReportEventConfigurationTest, ADeeplyNestedDocumentIsRefusedAndADeleteLeavesItUnchanged)
{
    // Builds n nested elements, all opened and then all closed; nested(2) gives <n><n></n></n>.
    const auto nested = [](int levels) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += "<n>";
            close += "</n>";
        }
        return open + close;
    };
    const std::string rule = RuleXml({{"ruleId", "A"}, {"practiceCode", "P1"}});
    // 3000 levels, well past the 64-level limit.
    const std::string deep = RulesXml(rule + nested(3000));
    store.Write(Rules, deep);
    EXPECT_THROW(ReadAll(), EXmlParseError);
    try {
        // Delete must fail on reading too; if it does not, the document has been rewritten, and
        // the failure message reports its new size.
        Delete("P1", "{A}");
        ADD_FAILURE() << "deleted; the document is now " << store.Read(Rules).size() << " bytes";
    } catch (const EXmlParseError& e) {
        EXPECT_NE(e.Message().find("Elements nested deeper than 64 levels at "), std::string::npos) << e.Message();
    }
    EXPECT_EQ(store.Read(Rules), deep);
    EXPECT_EQ(store.Read(LockFile), "");

    // The root and 63 more levels are still a document that can be read.
    store.Write(Rules, RulesXml(rule + nested(63)));
    // The root plus 63 levels is exactly 64, so reading works, and a Delete on it writes back no
    // ruleId.
    ReadAll();
    EXPECT_EQ(rules.Count(), 1);
    Delete("P1", "{A}");
    EXPECT_EQ(store.Read(Rules).find("ruleId"), std::string::npos);
    // nested(64) adds one level over the limit, 65 with the root, and is refused.
    store.Write(Rules, RulesXml(rule + nested(64)));
    EXPECT_THROW(ReadAll(), EXmlParseError);
}

TEST_F(ReportEventConfigurationTest, PermissionIsAnEightBitInteger)
{
    // Only the low eight bits count: 258 is 256 + 2 and reads as 2, and -1 reads as 255.
    const std::pair<const char*, int> cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"7", 7}, {"258", 2}, {"-1", 255}};
    for (const auto& [text, expected] : cases) {
        store.Write(Rules, RulesXml(RuleXml({{"permission", text}})));
        ReadAll();
        ASSERT_EQ(rules.Count(), 1);
        EXPECT_EQ(rules[0].permission, expected) << text;
    }
}

TEST_F(ReportEventConfigurationTest, APermissionThatIsNoIntegerFailsTheWholeReadAndReleasesTheLock)
{
    // Neither text is an integer; the first rule's valid permission does not keep the read from
    // failing as a whole.
    for (const char* text : {"always", ""}) {
        store.Write(Rules, RulesXml(RuleXml({{"permission", "2"}}) + RuleXml({{"permission", text}})));
        rules.Clear();
        TReportEventConfiguration configuration;
        try {
            configuration.GetAllRules(rules);
            ADD_FAILURE() << "no error for '" << text << "'";
        } catch (const EConvertError& e) {
            // The message quotes the text, so the empty case reads '' is not a valid integer
            // value.
            EXPECT_EQ(e.Message(), "'" + std::string(text) + "' is not a valid integer value");
        }
        EXPECT_EQ(store.Read(LockFile), "");
    }
}

TEST_F(ReportEventConfigurationTest, DeleteRemovesOnlyTheRuleOfThatPracticeAndKeepsTheRest)
{
    // A comment, a processing instruction and an element that is not a rule sit before two rules
    // that share the id ABC and differ only by practice.
    store.Write(Rules, RulesXml("<!-- kept --><?editor v2?><settings retention=\"30\"/>" +
                                RuleXml({{"ruleId", "ABC"}, {"practiceCode", "P1"}, {"colour", "red"}}) +
                                RuleXml({{"ruleId", "ABC"}, {"practiceCode", "P2"}, {"colour", "blue"}})));
    // The practice code and the id must both match, so only the rule of P2 goes.
    Delete("P2", "{ABC}");
    ReadAll();
    ASSERT_EQ(rules.Count(), 1);
    EXPECT_EQ(rules[0].practiceCode, "P1");
    const std::string saved = store.Read(Rules);
    EXPECT_NE(saved.find("<settings retention=\"30\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<!-- kept -->"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<?editor v2?>"), std::string::npos) << saved;
    // The saved text starts with the XML declaration, checked by rfind at position 0.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << saved;
    EXPECT_NE(saved.find("colour=\"red\""), std::string::npos) << saved;
    // blue appeared only in the removed rule.
    EXPECT_EQ(saved.find("blue"), std::string::npos) << saved;
    EXPECT_EQ(store.Read(LockFile), "");
}

// Values are bound, not pasted into the query: quotes find nothing and break nothing.
TEST_F(ReportEventConfigurationTest, DeleteFailuresWriteNothingAndReleaseTheLock)
{
    // TWICE appears twice at the root, NESTED only inside a group, and ONE once at the root.
    const std::string document = RulesXml(RuleXml({{"ruleId", "TWICE"}, {"practiceCode", "P1"}}) +
                                          RuleXml({{"ruleId", "TWICE"}, {"practiceCode", "P1"}}) + "<group>" +
                                          RuleXml({{"ruleId", "NESTED"}, {"practiceCode", "P1"}}) + "</group>" +
                                          RuleXml({{"ruleId", "ONE"}, {"practiceCode", "P1"}}));
    struct Case {
        const char* PracticeCode;
        const char* RuleId;
        const char* Message;
    };
    // Each case fails in its own way: a duplicate match, an id or practice that matches nothing,
    // an id given without braces, a practice code carrying quotes and an XPath union, and a match
    // that is not directly under the root. The id ONE has no braces, so dropping its first and
    // last characters leaves N, which matches nothing.
    const Case cases[] = {
        {"P1", "{TWICE}", "More than one rule found"},
        {"P1", "{GONE}", "Rule not found"},
        {"P2", "{ONE}", "Rule not found"},
        {"P1", "ONE", "Rule not found"}, // the first and last characters are dropped whatever they are
        {"P1\"] | //rule[\"", "{ONE}", "Rule not found"},
        {"P1", "{NESTED}", "The rule cannot be removed: it is not a child of the root element"},
    };
    for (const Case& c : cases) {
        store.Write(Rules, document);
        try {
            Delete(c.PracticeCode, c.RuleId);
            ADD_FAILURE() << "no error for " << c.RuleId;
        } catch (const EQTXException& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.PracticeCode << " " << c.RuleId;
        }
        // Every failure leaves the document byte for byte as it was.
        EXPECT_EQ(store.Read(Rules), document) << c.RuleId;
        EXPECT_EQ(store.Read(LockFile), "");
    }
}

TEST_F(ReportEventConfigurationTest, DeleteInAnEmptyStoreFindsNoRuleAndWritesNothing)
{
    // With no document, Delete finds no rule and creates no file.
    EXPECT_THROW(Delete("P1", "{ABC}"), EQTXException);
    EXPECT_FALSE(store.Has(Rules));
    // Text that is not XML also fails, and the text stays.
    store.Write(Rules, "not xml");
    EXPECT_THROW(Delete("P1", "{ABC}"), EQTXException);
    EXPECT_EQ(store.Read(Rules), "not xml");
}

TEST_F(ReportEventConfigurationTest, ALockThatNeverClearsIsTakenOverAfterElevenWaits)
{
    // PC7 holds the lock, and nothing ever clears it.
    store.Write(LockFile, "PC7");
    TReportEventConfiguration configuration;
    configuration.Lock();
    // Eleven waits of 500 ms each make 5500 ms; after the last one the lock is taken over.
    EXPECT_EQ(clock.Slept, 5500ms);
    // The taken-over lock now holds PC1 instead of PC7, and Unlock empties it.
    EXPECT_EQ(store.Read(LockFile), "PC1");
    configuration.Unlock();
    EXPECT_EQ(store.Read(LockFile), "");
}

// Clears the lock when the third wait ends, as another computer would.
class ReleasingClock : public test::FixedClock {
public:
    explicit ReleasingClock(test::RulesStore& store) : store_(store) {}
    // Records the wait as the base clock does. On the third call it empties the lock file, so the
    // check that follows finds the lock free.
    void Sleep(std::chrono::milliseconds duration) override
    {
        FixedClock::Sleep(duration);
        if (++sleeps_ == 3)
            store_.Write(LockFile, "");
    }

private:
    test::RulesStore& store_;
    int sleeps_ = 0;
};

TEST_F(ReportEventConfigurationTest, ALockThatClearsAfterTheThirdWaitIsTakenThen)
{
    store.Write(LockFile, "PC7");
    ReleasingClock releasing(store);
    TReportEventConfiguration configuration;
    configuration.Lock();
    // Three waits of 500 ms, and then the lock is taken at once.
    EXPECT_EQ(releasing.Slept, 1500ms);
    EXPECT_EQ(store.Read(LockFile), "PC1");
}

TEST_F(ReportEventConfigurationTest, WithoutAComputerNameTheLockStaysFree)
{
    // Both spellings of the variable are removed, so no computer name is found.
    test::ScopedEnv exact("ComputerName", nullptr);
    test::ScopedEnv upper("COMPUTERNAME", nullptr);
    store.Write(LockFile, "PC7");
    TReportEventConfiguration configuration;
    configuration.Lock();
    // The lock file that held PC7 is empty afterwards.
    EXPECT_EQ(store.Read(LockFile), "");
}

// A lock item that cannot be read or written: Lock goes on without it, and
// the Unlock that fails replaces the error of the read.
TEST_F(ReportEventConfigurationTest, LockErrorsAreSwallowedButAFailingUnlockReplacesTheError)
{
    // A folder under the lock file's name cannot be read or written as a file.
    std::filesystem::create_directory(store.StoreFolder() / LockFile);
    // never is not an integer, so the read itself fails with EConvertError.
    store.Write(Rules, RulesXml(RuleXml({{"permission", "never"}})));
    TReportEventConfiguration configuration;
    // Lock carries on although the lock file cannot be used.
    EXPECT_NO_THROW(configuration.Lock());
    try {
        configuration.GetAllRules(rules);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError&) {
        ADD_FAILURE() << "the error of the read was not replaced";
    } catch (const Exception& e) {
        // Any other Exception is the Unlock failure; its class name is reported.
        SUCCEED() << e.ClassName();
    }
}

// A user who may read the store but not write in it: the rules are read
// without the lock, which stays as it was, and said to be read-only; a
// Delete writes nothing and says why.
TEST_F(ReportEventConfigurationTest, AStoreTheUserMayNotWriteIsReadWithoutTheLock)
{
    const std::string document = RulesXml(RuleXml({{"ruleId", "A1"}, {"practiceCode", "P1"}}) +
                                          RuleXml({{"ruleId", "B2"}, {"practiceCode", "P1"}}));
    store.Write(Rules, document);
    store.Write(LockFile, "");
    // Runs the rest as a user without rights to the store folder; when that cannot be arranged,
    // the test is skipped.
    test::Unprivileged user({store.dir.Path()});
    if (!user.Held())
        GTEST_SKIP() << "wine runs as one Linux user and grants it every folder";
    namespace fs = std::filesystem;
    // The folder may be listed and entered but not written.
    fs::permissions(store.StoreFolder(), fs::perms::owner_read | fs::perms::owner_exec);

    // ReadAllRules returns the reason the store is read-only, and the rules are still all read.
    const std::string readOnly = ReadAllRules(rules);
    ASSERT_EQ(rules.Count(), 2);
    EXPECT_EQ(rules[1].ruleId, "{B2}");
    EXPECT_EQ(readOnly.rfind("Cannot write file \"", 0), 0u) << readOnly;
    EXPECT_NE(readOnly.find(LockFile), std::string::npos) << readOnly;
    EXPECT_NE(readOnly.find("Permission denied"), std::string::npos) << readOnly;

    try {
        Delete("P1", "{A1}");
        ADD_FAILURE() << "deleted";
    } catch (const EInOutError& e) {
        // Delete refuses before touching anything, and its message wraps the same read-only
        // reason.
        EXPECT_EQ(e.Message(), "The report event rules cannot be changed: " + readOnly);
    }
    EXPECT_EQ(store.Read(Rules), document);
    EXPECT_EQ(store.Read(LockFile), "");
    // Only the two files are in the folder, so no other file was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(store.StoreFolder()), fs::directory_iterator()), 2);
}

TEST_F(ReportEventConfigurationTest, WithoutTheStoreReadingFails)
{
    // With the store folder gone, reading fails with EOleSysError rather than giving an empty
    // list.
    std::filesystem::remove_all(store.StoreFolder());
    EXPECT_THROW(ReadAll(), EOleSysError);
}

} // namespace
} // namespace k4
