#include "support/FileCollection.h"

#include "TempDir.h"
#include "TestDoubles.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

namespace k4 {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ScopedEnv;
using test::TempDir;

const char Token[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";

class FileCollectionTest : public ::testing::Test {
protected:
    FileCollectionTest()
    {
        fs::create_directories(dir.Path() / "temp");
        fs::create_directories(dir.Path() / "win" / "QTMStore");
        dir.Write("win/QTMStore/reportEvents.xml", "<rules/>");
        dir.Write("win/QTMStore/indexSnapshot.xml", "<index/>");
        dir.Write("pf/DuvoroDuzo/K4/Client/Queue/index.xml", "<index>live</index>");
        dir.Write("pf/DuvoroDuzo/K4/Client/K4Client.log", "log one");
        dir.Write("pf/DuvoroDuzo/K4/Client/K4Client.elf", "elf one");
        dir.Write("pf/DuvoroDuzo/K4/Client/service.token", Token);
        dir.Write("pf/DuvoroDuzo/K4/Client/Keys/target.key", Token);
    }
    fs::path Folder() const { return dir.Path() / "temp" / "K4"; }
    std::map<std::string, std::string> Collected() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Folder()))
            files[entry.path().filename().string()] = ReadFile(entry.path());
        return files;
    }

    TempDir dir;
    ScopedEnv temp{"Temp", (dir.Str() + "/temp").c_str()};
    ScopedEnv win{"WinDir", (dir.Str() + "/win").c_str()};
    ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    test::RecordingDesktop desktop;
};

TEST_F(FileCollectionTest, GathersStoreTextsIndexAndLogsReadableByTheOwnerOnly)
{
    dir.Write("temp/K4/K4Client.log", "an earlier copy, readable by all");
    ::chmod((Folder() / "K4Client.log").c_str(), 0644);
    EXPECT_EQ(CollectFiles(), dir.Str() + "/temp/K4");
    const std::map<std::string, std::string> expected = {
        {"reportEvents.xml", "<rules/>"},     {"delta.xml", ""},           {"indexSnapshot.xml", "<index/>"},
        {"index.xml", "<index>live</index>"}, {"K4Client.log", "log one"}, {"K4Client.elf", "elf one"}};
    EXPECT_EQ(Collected(), expected); // no .csl files is fine; no token, no keys
    for (const auto& entry : fs::directory_iterator(Folder())) {
        struct stat info {};
        ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
    }
    EXPECT_TRUE(desktop.Opened.empty()) << "the folder opens once the bundle is written";
}

// A link in the client folder named like a log, pointing at the token, a
// private key or a system file, is not followed; nor is a pipe read.
TEST_F(FileCollectionTest, LinksAndPipesAreNeverFollowedOrRead)
{
    const fs::path client = dir.Path() / "pf/DuvoroDuzo/K4/Client";
    fs::create_symlink(client / "service.token", client / "token.log");
    fs::create_symlink(client / "Keys/target.key", client / "key.elf");
    fs::create_symlink("/etc/passwd", client / "shadow.csl");
    fs::create_symlink(client / "K4Client.log", client / "inside.log");
    ASSERT_EQ(::mkfifo((client / "pipe.log").c_str(), 0600), 0);
    fs::create_symlink(client / "pipe.log", client / "pipe-link.log");
    CollectFiles();
    for (const char* name : {"token.log", "key.elf", "shadow.csl", "inside.log", "pipe.log", "pipe-link.log"})
        EXPECT_FALSE(fs::exists(Folder() / name)) << name;
    for (const auto& [name, content] : Collected())
        EXPECT_EQ(content.find(Token), std::string::npos) << name;
}

// Links another user planted at the names of the loose copies are replaced
// themselves; what they point at is never written.
TEST_F(FileCollectionTest, PlantedLinksAtTheCopiesAreReplacedNotFollowed)
{
    const std::string victim = dir.Write("victim", "someone else's");
    fs::create_directories(Folder());
    for (const char* name : {"delta.xml", "index.xml", "K4Client.log"})
        fs::create_symlink(victim, Folder() / name);
    CollectFiles();
    EXPECT_EQ(ReadFile(victim), "someone else's");
    for (const char* name : {"delta.xml", "index.xml", "K4Client.log"})
        EXPECT_FALSE(fs::is_symlink(Folder() / name)) << name;
    EXPECT_EQ(ReadFile(Folder() / "index.xml"), "<index>live</index>");
}

TEST_F(FileCollectionTest, SecondCollectionReplacesSameNamesAndKeepsTheRest)
{
    CollectFiles();
    dir.Write("temp/K4/report.xml", "<report/>");
    dir.Write("pf/DuvoroDuzo/K4/Client/K4Client.log", "log two");
    fs::remove(dir.Path() / "pf/DuvoroDuzo/K4/Client/K4Client.elf");
    dir.Write("win/QTMStore/reportEvents.xml", "");
    CollectFiles();
    const auto files = Collected();
    EXPECT_EQ(files.at("K4Client.log"), "log two");
    EXPECT_EQ(files.at("K4Client.elf"), "elf one");
    EXPECT_EQ(files.at("report.xml"), "<report/>");
    EXPECT_EQ(files.at("reportEvents.xml"), "");
    for (const auto& [name, content] : files)
        EXPECT_EQ(content.find(Token), std::string::npos) << name;
    for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "a temporary copy was left";
}

TEST_F(FileCollectionTest, NoStoreStopsBeforeAnyCopy)
{
    fs::remove_all(dir.Path() / "win" / "QTMStore");
    EXPECT_THROW(CollectFiles(), EOleSysError);
    EXPECT_FALSE(fs::exists(Folder() / "index.xml"));
}

TEST_F(FileCollectionTest, UnwritableFolderIsAnInputOutputError)
{
    dir.Write("temp/K4", "a file where the folder should be");
    EXPECT_THROW(CollectFiles(), EInOutError);
}

} // namespace
} // namespace k4
