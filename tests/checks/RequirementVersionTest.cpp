/*
 * Writes PE images with chosen version resources through PeBuilder into a TempDir that both
 * ProgramFiles and windir name. It then runs EvaluateBinary on requirements whose "%s\\" path
 * points there and checks the result text, code and action. Further tests cover what counts as a
 * file, an image the user may not read, and the row LoadRequirements writes for an executable.
 */
#include "checks/Requirements.h"

#include "model/dmK4Support.h"

#include "PeBuilder.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace k4 {
namespace {

using pe::PeOptions;
using test::ScopedEnv;
using test::TempDir;

PeOptions Version(std::optional<std::string> fileVersion, bool pe32plus = false)
{
    PeOptions options;
    options.fileVersion = std::move(fileVersion);
    options.pe32plus = pe32plus;
    return options;
}

// Version(std::nullopt) keeps the version resource, which this turns off; the cases expect an
// empty text for the first and "Value Not Available" for the second.
PeOptions NoResource()
{
    PeOptions options;
    options.withVersionResource = false;
    return options;
}

class EvaluateBinaryTest : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv programFiles{"ProgramFiles", dir.Str().c_str()};
    ScopedEnv windir{"windir", dir.Str().c_str()};
};

TEST_F(EvaluateBinaryTest, VersionAgainstMinimumAndLatest)
{
    const struct {
        std::optional<PeOptions> image; // nullopt: no file
        const char* minimum;
        const char* latest;
        const char* text;
        int code;
    } cases[] = {
        {Version("2.10.0.0"), "2.9.0.0", "2.11.0.0", "2.10.0.0  [upgrade to 2.11.0.0]", 2},
        {Version("5.1"), "5.1.0", "5.2", "5.1  [upgrade to 5.2]", 2},
        {Version("1.0"), "1.1", "", "1.0  [upgrade to ]", 2},
        {Version("2.10.5.0"), "2.10.0.0", "2.11.0.0", "2.10.5.0  [2.11.0.0 available]", 1},
        {Version("2.11.0.0"), "2.10.0.0", "2.11.0.0", "2.11.0.0", 0},
        {Version("3.0"), "2.10.0.0", "2.11.0.0", "3.0", 0},
        {Version("0.1"), "", "", "0.1", 0},
        {Version("2.10.0.0", true), "2.9.0.0", "2.11.0.0", "2.10.0.0  [upgrade to 2.11.0.0]", 2},
        {Version("2.11.0.0", true), "", "2.11.0.0", "2.11.0.0", 0},
        {NoResource(), "5.0", "6.0", "Value Not Available", 0},
        {Version(std::nullopt), "", "", "", 0},
        {Version(std::nullopt), "1.0", "2.0", "  [upgrade to 2.0]", 2},
        {std::nullopt, "", "", "Missing", 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new file name per case, so no later case reads an image written for an earlier one,
        // above all the last case, which must find nothing.
        const std::string name = "app" + std::to_string(++n) + ".exe";
        if (c.image)
            pe::WritePe(dir.Path(), name, *c.image);
        ThcBinReq req{"Component", "App", "%s\\" + name, "", c.minimum, c.latest, "Upgrade it", 0};
        EvaluateBinary(req);
        EXPECT_EQ(req.ResultText, c.text) << "case " << n;
        EXPECT_EQ(req.ResultCode, c.code) << "case " << n;
        // Action is copied only when the code is not 0.
        EXPECT_EQ(req.Action, c.code == 0 ? "" : "Upgrade it") << "case " << n;
    }
}

TEST_F(EvaluateBinaryTest, OnlyARegularFileIsThereToReadAVersionFrom)
{
    pe::WritePe(dir.Path(), "app.exe", Version("2.0"));
    dir.Write("folder.exe/inside.txt", "x");
    // "APP.EXE" still finds app.exe, while a trailing separator or a folder of that name gives
    // "Missing".
    std::vector<std::pair<std::string, std::string>> cases = {
        {"%s\\APP.EXE", "2.0"}, {"%s\\app.exe\\", "Missing"}, {"%s\\folder.exe", "Missing"}};
#ifndef _WIN32
    // A pipe is refused, not waited on; a link is read through.
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe.exe").c_str(), 0644), 0);
    std::filesystem::create_symlink(dir.Path() / "app.exe", dir.Path() / "link.exe");
    cases.insert(cases.end(), {{"%s\\pipe.exe", "Missing"}, {"%s\\link.exe", "2.0"}});
#endif
    for (const auto& [path, text] : cases) {
        ThcBinReq req{"Component", "App", path, "", "1.0", "2.0", "", 0};
        EvaluateBinary(req);
        EXPECT_EQ(req.ResultText, text) << path;
    }
}

// A file there but closed to the user has a version no one can tell: never
// OK, and a minimum it cannot be shown to meet is a Problem. A readable file
// without a version resource keeps its rule.
TEST_F(EvaluateBinaryTest, AnExecutableTheUserMayNotReadIsNeverOk)
{
    test::Unprivileged user({dir.Path()});
    if (!user.Held())
        GTEST_SKIP() << "wine runs as one Linux user and grants it every file";
    pe::WritePe(dir.Path(), "closed.exe", Version("9.0"));
    pe::WritePe(dir.Path(), "plain.exe", NoResource());
    // With no permissions the file exists but cannot be read. It gets code 2 when a minimum is set
    // and 1 when none is, never 0, while plain.exe, readable but without a resource, stays "Value
    // Not Available" with 0.
    std::filesystem::permissions(dir.Path() / "closed.exe", std::filesystem::perms::none);
    const struct {
        const char* name;
        const char* minimum;
        const char* text;
        int code;
    } cases[] = {
        {"closed.exe", "5.0.0.0", "Cannot read the version: permission denied", 2},
        {"closed.exe", "", "Cannot read the version: permission denied", 1},
        {"plain.exe", "5.0.0.0", "Value Not Available", 0},
    };
    for (const auto& c : cases) {
        ThcBinReq req{"Component", "App", std::string("%s\\") + c.name, "", c.minimum, "", "Reinstall it", 0};
        EvaluateBinary(req);
        EXPECT_EQ(req.ResultText, c.text) << c.name << " " << c.minimum;
        EXPECT_EQ(req.ResultCode, c.code) << c.name << " " << c.minimum;
        EXPECT_EQ(req.Action, c.code == 0 ? "" : "Reinstall it") << c.name;
    }
}

TEST_F(EvaluateBinaryTest, LoadRequirementsWritesTheExecutableRow)
{
    pe::WritePe(dir.Path(), "DuvoroDuzo/K4/Client/K4Client.exe", Version("2.10.0.0"));
    dir.Write("OrvaneLogging.INI", "[K4Client]\r\nLevel=2\r\n");
    dir.Write("K4Support.INI", "[1]\r\nName=K4Client\r\nType=1\r\nGroup=Components\r\n"
                               "Path=%s\\DuvoroDuzo\\K4\\Client\\K4Client.exe\r\n"
                               "MinimumVersion=2.9.0.0\r\nLatestVersion=2.11.0.0\r\n"
                               "Action=Install the latest client\r\n");
    TdataK4Support data;
    // OrvaneLogging.INI was written in dir, which windir names; Level=2 under [K4Client] comes out
    // as LoggingLevel 2.
    LoadRequirements(dir.Str() + "/K4Support.INI", data.cdsHealthCheck);

    const DataSet& cds = data.cdsHealthCheck;
    ASSERT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.AsString("TestGroup"), "Components");
    EXPECT_EQ(cds.AsString("TestName"), "K4Client");
    EXPECT_EQ(cds.AsString("TestResultText"), "2.10.0.0  [upgrade to 2.11.0.0]");
    EXPECT_EQ(cds.AsInteger("TestResult"), 2);
    EXPECT_EQ(cds.AsString("Resolution"), "Install the latest client");
    EXPECT_EQ(cds.AsInteger("LoggingLevel"), 2);
}

} // namespace
} // namespace k4
