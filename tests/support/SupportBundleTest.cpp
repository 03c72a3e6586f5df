#include "support/SupportBundle.h"

#include "Commands.h"
#include "TempDir.h"
#include "TestDoubles.h"
#include "framework/QTXLogging.h"
#include "platform/CollectedFile.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

namespace k4 {
namespace {

namespace fs = std::filesystem;
using test::Quoted;
using test::RunCommand;
using test::ScopedEnv;
using test::Script;
using test::TempDir;

const char Token[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
const char BareToken[] = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

class CancelAt : public IBundleProgress {
public:
    explicit CancelAt(int call) : cancelAt_(call) {}
    void Progress(const BundleProgress& progress) override
    {
        ++calls_;
        last_ = progress;
    }
    bool Cancelled() override { return cancelAt_ > 0 && calls_ >= cancelAt_; }
    int Calls() const { return calls_; }
    const BundleProgress& Last() const { return last_; }

private:
    int cancelAt_;
    int calls_ = 0;
    BundleProgress last_;
};

class SupportBundleTest : public ::testing::Test {
protected:
    SupportBundleTest()
    {
        fs::create_directories(Folder());
        fs::create_directories(dir.Path() / "win" / "QTMStore");
        dir.Write("win/QTMStore/reportEvents.xml", "<rules url=\"https://alice:s3cret@reports.example\"/>");
        dir.Write("pf/DuvoroDuzo/K4/Client/Queue/index.xml", "<index/>");
        dir.Write(Client() + "service.token", Token);
        ::chmod((dir.Str() + "/" + Client() + "service.token").c_str(), 0600);
        dir.Write(Client() + "Keys/target.key", "PRIVATE KEY");
        request.Folder = Folder().string();
        request.Facts = {"PR 01/x", "EMIS", "alice", "WS-7", "Windows_NT"};
        request.ReportXml = "<report/>";
        request.ReportHtml = "<html></html>";
        request.Redaction.Secrets = {BareToken};
        SetTextLogPath(dir.Str() + "/dashboard.log");
    }
    ~SupportBundleTest() override { SetTextLogPath(""); }

    static std::string Client() { return "pf/DuvoroDuzo/K4/Client/"; }
    fs::path Folder() const { return dir.Path() / "temp" / "K4"; }
    std::string Log(const std::string& name, std::string_view content) { return dir.Write(Client() + name, content); }

    BundleResult Write(IBundleProgress&& progress = CancelAt(0)) { return WriteSupportBundle(request, progress); }

    // What Python's zip reader finds: each entry's outcome by name.
    std::map<std::string, std::string> Outcomes(const BundleResult& bundle)
    {
        const test::CommandResult read =
            RunCommand("python3 " + Script("check_bundle.py") + " " + Quoted(bundle.Path) + " " + BareToken);
        EXPECT_EQ(read.ExitCode, 0) << read.Output;
        std::map<std::string, std::string> outcomes;
        std::size_t start = 0;
        for (std::size_t end; (end = read.Output.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = read.Output.substr(start, end - start);
            const std::size_t tab = line.find('\t');
            outcomes[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
        }
        return outcomes;
    }
    // A Python expression over the manifest m, as json reads it.
    static std::string Manifest(const BundleResult& bundle, const std::string& expression)
    {
        const test::CommandResult read = RunCommand(
            "python3 -c " +
            Quoted("import json, sys, zipfile; m = json.loads(zipfile.ZipFile(sys.argv[1]).read(\"manifest.json\")); "
                   "print(" +
                   expression + ")") +
            " " + Quoted(bundle.Path));
        EXPECT_EQ(read.ExitCode, 0) << read.Output;
        return read.Output.substr(0, read.Output.find_last_not_of('\n') + 1);
    }
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
    ScopedEnv temp{"Temp", (dir.Str() + "/temp").c_str()};
    ScopedEnv win{"WinDir", (dir.Str() + "/win").c_str()};
    ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    BundleRequest request;
};

TEST_F(SupportBundleTest, EveryItemIsAsItsManifestSaysAndNoSecretIsInside)
{
    Log("K4Client.log", std::string("12:00 sent with token ") + Token +
                            "\n12:01 posted to "
                            "https://bob:pa55@upload.example/k4 and http://tok@host/\nPassword = hunter2\r\n");
    Log("K4Client.csl", std::string("[Service]\nToken=") + Token + "\nApiKey=abc123\nServer=upload.example\n");
    const std::string binary = std::string("ELF\0\1\2", 6) + "x" + "6f9619ff-8b86-d011-b42d-00c04fc964ff" + "y";
    Log("Trace.elf", binary);
    fs::create_symlink(dir.Path() / Client() / "service.token", dir.Path() / Client() / "token.log");
    fs::create_symlink(dir.Path() / Client() / "Keys/target.key", dir.Path() / Client() / "key.elf");
    fs::create_symlink("/etc/shadow", dir.Path() / Client() / "shadow.csl");

    const BundleResult bundle = Write();

    EXPECT_EQ(fs::path(bundle.Path).parent_path(), Folder());
    EXPECT_TRUE(fs::path(bundle.Path).filename().string().starts_with("K4Support-PR_01_x-WS-7-"));
    EXPECT_EQ(fs::path(bundle.Path).extension(), ".zip");
    const std::string link = "failed: Cannot open file \"" + dir.Str() + "/" + Client();
    const std::string notFollowed = "\". It is a link; links are not followed";
    const std::map<std::string, std::string> expected = {
        {"report.xml", "copied"},
        {"report.html", "copied"},
        {"store/reportEvents.xml", "redacted: URL credentials \u00d71"},
        {"store/delta.xml", "copied"},
        {"store/indexSnapshot.xml", "copied"},
        {"queue/index.xml", "copied"},
        {"client-logs/Trace.elf", "redacted: service token \u00d71"},
        {"client-logs/key.elf", link + "key.elf" + notFollowed},
        {"client-logs/K4Client.log",
         "redacted: service token \u00d71; redacted: secret INI value \u00d71; redacted: URL credentials \u00d72"},
        {"client-logs/token.log", link + "token.log" + notFollowed},
        {"client-logs/K4Client.csl", "redacted: service token \u00d71; redacted: secret INI value \u00d71"},
        {"client-logs/shadow.csl", link + "shadow.csl" + notFollowed},
    };
    EXPECT_EQ(Outcomes(bundle), expected);

    const test::CommandResult members = RunCommand("unzip -p " + Quoted(bundle.Path) + " client-logs/K4Client.log");
    EXPECT_EQ(members.Output, "12:00 sent with token {" + std::string(64, '*') +
                                  "}\n12:01 posted to https://****:********@upload.example/k4 "
                                  "and http://****@host/\nPassword = ********\r\n");
    const test::CommandResult elf = RunCommand("unzip -p " + Quoted(bundle.Path) + " client-logs/Trace.elf");
    EXPECT_EQ(elf.Output.size(), binary.size()) << "a binary file keeps its layout";

    EXPECT_EQ(RunCommand("unzip -tq " + Quoted(bundle.Path)).ExitCode, 0);
    const test::CommandResult sum =
        RunCommand("cd " + Quoted(Folder().string()) + " && sha256sum -c " + Quoted(bundle.Path + ".sha256"));
    EXPECT_EQ(sum.ExitCode, 0) << sum.Output;
    EXPECT_EQ(test::ReadFile(bundle.Path + ".sha256"),
              bundle.Sha256 + "  " + fs::path(bundle.Path).filename().string() + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(bundle.Path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const fs::path log = dir.Path() / "dashboard.log";
    if (fs::exists(log)) {
        EXPECT_EQ(test::ReadFile(log).find(BareToken), std::string::npos);
    }
}

TEST_F(SupportBundleTest, LargeLogKeepsItsLastBytesAndSaysSo)
{
    std::string big(30 * 1024 * 1024, 'a');
    big.replace(big.size() - 5, 5, "tail\n");
    big.replace(0, 5, "head\n");
    Log("Big.log", big);
    const BundleResult bundle = Write();
    EXPECT_EQ(Outcomes(bundle).at("client-logs/Big.log"), "truncated: kept the last 26214400 bytes of 31457280");
    const test::CommandResult member =
        RunCommand("unzip -p " + Quoted(bundle.Path) + " client-logs/Big.log | sha256sum");
    const test::CommandResult tail =
        RunCommand("tail -c 26214400 " + Quoted(dir.Str() + "/" + Client() + "Big.log") + " | sha256sum");
    EXPECT_EQ(member.Output, tail.Output);
}

TEST_F(SupportBundleTest, BundleLimitLeavesLaterItemsOutWithTheReason)
{
    request.Limits.BundleBytes = 1024 * 1024;
    Log("A.log", std::string(600 * 1024, 'a'));
    Log("B.log", std::string(600 * 1024, 'b'));
    Log("C.log", "small, but after the limit was reached");
    const BundleResult bundle = Write();
    const auto outcomes = Outcomes(bundle);
    EXPECT_EQ(outcomes.at("client-logs/A.log"), "copied");
    EXPECT_EQ(outcomes.at("client-logs/B.log"), "left out: the bundle limit of 1 MiB was reached");
    EXPECT_EQ(outcomes.at("client-logs/C.log"), "left out: the bundle limit of 1 MiB was reached");
    // What a desk reads first: when, with which limits and options, how it went.
    EXPECT_EQ(Manifest(bundle, "[(i[\"sourceSize\"], i[\"modified\"] is not None) for i in m[\"items\"] if "
                               "i[\"name\"] in (\"client-logs/B.log\", \"client-logs/C.log\")]"),
              "[(614400, True), (38, True)]");
    EXPECT_EQ(Manifest(bundle, "m[\"created\"][-1], m[\"limits\"], m[\"options\"], m[\"redaction\"]"),
              "Z {'fileBytes': 26214400, 'bundleBytes': 1048576} {'obfuscate': False} complete");
    EXPECT_EQ(
        Manifest(bundle, "m[\"status\"], m[\"counts\"][\"leftOut\"], m[\"counts\"][\"items\"] == len(m[\"items\"])"),
        "9 items: 6 copied, 1 redacted, 2 left out 2 True");
}

TEST_F(SupportBundleTest, LimitsComeFromTheChecksFile)
{
    const std::vector<std::pair<std::string, std::pair<int64_t, int64_t>>> cases = {
        {"", {25, 250}},
        {"[SupportBundle]\nFileLimitMB=5\nBundleLimitMB=40\n", {5, 40}},
        {"[SupportBundle]\nFileLimitMB=0\nBundleLimitMB=lots\n", {25, 250}},
    };
    for (const auto& [ini, limits] : cases) {
        const BundleLimits read = ReadBundleLimits(dir.Write("K4Support.INI", ini));
        EXPECT_EQ(read.FileBytes, limits.first * 1024 * 1024) << ini;
        EXPECT_EQ(read.BundleBytes, limits.second * 1024 * 1024) << ini;
    }
}

TEST_F(SupportBundleTest, CancelledRunLeavesNoFile)
{
    Log("K4Client.log", std::string(3 * 1024 * 1024, 'x'));
    CancelAt count(0);
    Write(std::move(count));
    for (const auto& entry : fs::directory_iterator(Folder()))
        fs::remove(entry.path());
    // While reading the items and while packing them.
    for (const int call : {1, 5, count.Calls() - 2}) {
        CancelAt cancel(call);
        EXPECT_THROW(WriteSupportBundle(request, cancel), EBundleCancelled) << call;
        EXPECT_EQ(FolderNames(), std::vector<std::string>{}) << call;
    }
}

// What another local user plants at the bundle's names is never written
// through: a taken name moves the bundle on, a taken checksum name stops the
// run with no bundle left.
TEST_F(SupportBundleTest, PlantedLinksAtItsNamesAreNeverFollowed)
{
    const test::FixedClock clock;
    const std::string victim = dir.Write("victim", "root's file");
    const std::string name = BundleFileName(request.Facts);
    const std::string stem = name.substr(0, name.size() - 4);
    fs::create_symlink(victim, Folder() / name);
    const BundleResult moved = Write();
    EXPECT_EQ(fs::path(moved.Path).filename(), stem + "-2.zip");
    EXPECT_EQ(test::ReadFile(victim), "root's file");
    EXPECT_TRUE(fs::is_symlink(Folder() / name));

    fs::create_symlink(victim, Folder() / (stem + "-3.zip.sha256"));
    EXPECT_THROW(Write(), EInOutError);
    EXPECT_FALSE(fs::exists(Folder() / (stem + "-3.zip"))) << "a failed checksum leaves no bundle";
    EXPECT_EQ(test::ReadFile(victim), "root's file");
    EXPECT_TRUE(fs::is_symlink(Folder() / (stem + "-3.zip.sha256")));
}

TEST_F(SupportBundleTest, BundlesOfOneSecondNeverReplaceEachOther)
{
    const test::FixedClock clock;
    const BundleResult first = Write();
    const std::string firstContent = test::ReadFile(first.Path);
    const BundleResult second = Write();
    EXPECT_NE(first.Path, second.Path);
    EXPECT_EQ(test::ReadFile(first.Path), firstContent);
    for (const BundleResult& bundle : {first, second}) {
        const test::CommandResult sum =
            RunCommand("cd " + Quoted(Folder().string()) + " && sha256sum -c " + Quoted(bundle.Path + ".sha256"));
        EXPECT_EQ(sum.ExitCode, 0) << sum.Output;
    }
}

TEST_F(SupportBundleTest, AHardLinkToASecretIsLeftOutLikeALink)
{
    fs::create_hard_link(dir.Path() / Client() / "Keys/target.key", dir.Path() / Client() / "Debug.log");
    EXPECT_EQ(Outcomes(Write()).at("client-logs/Debug.log"),
              "failed: Cannot open file \"" + dir.Str() + "/" + Client() + "Debug.log\". " + platform::HardLinkReason);
}

// The secret is removed before the tail is kept: nothing of a token that
// straddles the cut survives.
TEST_F(SupportBundleTest, TheCutNeverKeepsPartOfASecret)
{
    request.Limits.FileBytes = 1024 * 1024;
    std::string log(3 * 1024 * 1024, 'a');
    const std::size_t cut = log.size() - static_cast<std::size_t>(request.Limits.FileBytes);
    log.replace(cut - 18, 38, Token);
    Log("Cut.log", log);
    const BundleResult bundle = Write();
    EXPECT_EQ(Outcomes(bundle).at("client-logs/Cut.log"),
              "truncated: kept the last 1048576 bytes of 3145728; redacted: service token \u00d71");
    const std::string member = RunCommand("unzip -p " + Quoted(bundle.Path) + " client-logs/Cut.log").Output;
    EXPECT_EQ(member.size(), 1048576u);
    EXPECT_EQ(member.find("00C04FC964FF"), std::string::npos);
    EXPECT_EQ(member.find("C964FF}"), std::string::npos);
}

// Names: the token masked in the member as in the manifest, UTF-8 with its
// flag, nothing Windows cannot unpack, no case twins, a backslash found.
TEST_F(SupportBundleTest, MemberNamesAreSafeUtf8AndEqualTheManifest)
{
    Log(std::string("upload-") + BareToken + ".log", "x");
    Log("caf\xe9.log", "latin-1 name");
    Log("na\xc3\xafve.log", "utf-8 name");
    Log("a:b?.log", "x");
    Log("CON.log", "x");
    Log("Twin.log", "1");
    Log("twin.log", "2");
    Log("sub\\dir.log", "backslash");
    const BundleResult bundle = Write();
    const auto outcomes = Outcomes(bundle); // the script checks flags, safety and secrets in names
    // '*' of the mask is no character for a Windows name either.
    const std::string masked = "client-logs/upload-" + std::string(64, '_') + ".log";
    for (const std::string& name : {masked, std::string("client-logs/caf\u00e9.log"),
                                    std::string("client-logs/na\u00efve.log"), std::string("client-logs/a_b_.log"),
                                    std::string("client-logs/_CON.log"), std::string("client-logs/sub_dir.log")})
        EXPECT_EQ(outcomes.count(name), 1u) << name;
    EXPECT_EQ(outcomes.at("client-logs/sub_dir.log"), "copied");
    const bool twins = outcomes.count("client-logs/Twin.log") + outcomes.count("client-logs/twin.log") == 1 &&
                       (outcomes.count("client-logs/Twin~2.log") + outcomes.count("client-logs/twin~2.log")) == 1;
    EXPECT_TRUE(twins);
    const std::string manifest = RunCommand("unzip -p " + Quoted(bundle.Path) + " manifest.json").Output;
    EXPECT_NE(manifest.find("\"originalName\": \"a:b?.log\""), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find(BareToken), std::string::npos);
}

TEST_F(SupportBundleTest, Utf16LogsLoseTheTokenInTheirOwnEncoding)
{
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (const char c : std::string("token ") + Token + "\r\n") {
        le += std::string{c, '\0'};
        be += std::string{'\0', c};
    }
    Log("Wide.log", le);
    Log("WideBig.log", be);
    Log("NoMark.log", le.substr(2));
    const auto outcomes = Outcomes(Write()); // the script looks for both encodings
    for (const char* name : {"client-logs/Wide.log", "client-logs/WideBig.log", "client-logs/NoMark.log"})
        EXPECT_EQ(outcomes.at(name), "redacted: service token \u00d71") << name;
}

// When the token could not be read, every GUID but a job's goes, and the
// manifest says so at its top.
TEST_F(SupportBundleTest, IncompleteRedactionIsSaidAndUnknownGuidsGo)
{
    request.Redaction = {{}, true, {"{11111111-2222-3333-4444-555555555555}"}, {}};
    request.RedactionGap = "incomplete: the service token file could not be read";
    Log("K4Client.log", std::string("job {11111111-2222-3333-4444-555555555555} with ") + Token + "\n");
    const BundleResult bundle = Write();
    EXPECT_EQ(bundle.Redaction, request.RedactionGap);
    EXPECT_EQ(Outcomes(bundle).at("client-logs/K4Client.log"), "redacted: unknown GUID \u00d71");
    const std::string manifest = RunCommand("unzip -p " + Quoted(bundle.Path) + " manifest.json").Output;
    EXPECT_NE(manifest.find("\"redaction\": \"incomplete: the service token file could not be read\""),
              std::string::npos)
        << manifest;
    const std::string log = RunCommand("unzip -p " + Quoted(bundle.Path) + " client-logs/K4Client.log").Output;
    EXPECT_NE(log.find("{11111111-2222-3333-4444-555555555555}"), std::string::npos);
    EXPECT_EQ(Write().Redaction, request.RedactionGap);
    request.Redaction = {{BareToken}, false, {}, {}};
    request.RedactionGap.clear();
    EXPECT_EQ(Write().Redaction, "complete");
}

// Obfuscated, the names are pseudonyms everywhere, the bundle's name too,
// and their key stays beside the bundle; the settings files come masked.
TEST_F(SupportBundleTest, ObfuscatedBundleHoldsPseudonymsAndLeavesItsKeyOutside)
{
    request.Redaction.Pseudonyms = {{"PR 01/x", "PRACTICE-1"}, {"WS-7", "COMPUTER-1"}, {"alice", "USER-1"}};
    request.ExtraFiles = {{false, dir.Str() + "/" + Client(), "K4Client.ini", "settings/K4Client.INI"}};
    request.ExtraTexts = {{"facts.txt", "Computer: WS-7\nUser: Alice\n"}};
    Log("K4Client.ini", "[Service]\nPassword=abc\nServer=ws-7.example\n");
    Log("K4Client.log", "user alice on WS-7 for practice PR 01/x\n");
    const BundleResult bundle = Write();
    EXPECT_TRUE(fs::path(bundle.Path).filename().string().starts_with("K4Support-PRACTICE-1-COMPUTER-1-"));
    EXPECT_EQ(bundle.PseudonymsPath, bundle.Path + ".pseudonyms.txt");
    EXPECT_NE(test::ReadFile(bundle.PseudonymsPath).find("USER-1\talice\n"), std::string::npos);
    const test::CommandResult read = RunCommand("python3 " + Script("check_bundle.py") + " " + Quoted(bundle.Path) +
                                                " alice ws-7 " + Quoted("pr 01/x"));
    EXPECT_EQ(read.ExitCode, 0) << read.Output;
    EXPECT_NE(
        read.Output.find("settings/K4Client.INI\tredacted: pseudonym \u00d71; redacted: secret INI value \u00d71"),
        std::string::npos)
        << read.Output;
    EXPECT_EQ(RunCommand("unzip -p " + Quoted(bundle.Path) + " client-logs/K4Client.log").Output,
              "user USER-1 on COMPUTER-1 for practice PRACTICE-1\n");
    EXPECT_EQ(RunCommand("unzip -p " + Quoted(bundle.Path) + " facts.txt").Output,
              "Computer: COMPUTER-1\nUser: USER-1\n");
    EXPECT_EQ(Manifest(bundle, "m[\"options\"][\"obfuscate\"], m[\"practiceCode\"], m[\"computer\"]"),
              "True PRACTICE-1 COMPUTER-1");
}

} // namespace
} // namespace k4
