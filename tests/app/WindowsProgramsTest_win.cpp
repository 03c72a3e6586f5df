// The Windows programs as a practice starts them: names with umlauts on the
// command line, checks files saved by Windows editors, version resources.
#include "platform/ProgramRun.h"
#include "platform/System.h"
#include "platform/TextEncoding.h"
#include "platform/VersionResource.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace k4 {
namespace {

namespace fs = std::filesystem;

// A program built beside the test programs.
std::string Program(const std::string& name)
{
    return (fs::path(platform::ProgramPath()).parent_path() / (name + ".exe")).string();
}

fs::path FromUtf8(const std::string& path)
{
    return fs::path(std::u8string(path.begin(), path.end()));
}

std::string ReadUtf8Path(const std::string& path)
{
    std::ifstream in(FromUtf8(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Started with CreateProcessW: the arguments travel as UTF-16, as from a
// batch file or Explorer, and reach the program whole.
TEST(WindowsProgramsTest, K4CheckTakesNamesWithUmlautsAndAnAnsiChecksFile)
{
    test::TempDir dir;
    // an installed practice client's store, so that the run is about the files
    test::ScopedEnv winDir{"WinDir", dir.Str().c_str()};
    fs::create_directory(FromUtf8(dir.Str() + "\\QTMStore"));
    const std::string folder = dir.Str() + "\\Praxis Müller";
    fs::create_directory(FromUtf8(folder));
    std::ofstream(FromUtf8(folder + "\\Bericht Müller.txt")) << "x";
    const std::string checks = "[Application]\r\nCaption=Praxis Müller\r\n"
                               "[1]\r\nName=Bericht Müller\r\nType=2\r\nPath=" +
                               folder + "\\Bericht Müller.txt\r\n[2]\r\nName=Überweisung\r\nType=2\r\nPath=" + folder +
                               "\\Überweisung.txt\r\n";
    const std::string checksFile = folder + "\\K4Support.INI";
    std::ofstream(FromUtf8(checksFile), std::ios::binary) << platform::Utf8ToWindows1252(checks).value();
    const std::string output = folder + "\\status.txt";
    ASSERT_TRUE(platform::RunProgramAndWait(Program("k4check"), {"-f", checksFile, "-o", output}, 120000));
    const std::string status = ReadUtf8Path(output);
    EXPECT_NE(status.find("Überweisung - Missing"), std::string::npos) << status;
    EXPECT_EQ(status.find("Bericht Müller - Missing"), std::string::npos) << status;
    EXPECT_EQ(status.find("not found"), std::string::npos) << status;
}

TEST(WindowsProgramsTest, EveryProgramCarriesTheProjectsVersion)
{
    for (const char* name : {"k4check", "k4send", "k4keygen", "k4demo"})
        EXPECT_EQ(platform::ReadFileVersion(Program(name)), K4_PROJECT_VERSION) << name;
}

} // namespace
} // namespace k4
