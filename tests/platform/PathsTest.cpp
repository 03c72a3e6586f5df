#include "platform/Environment.h"
#include "platform/Paths.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace k4::platform {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(EnvironmentTest, ExactNameFirstThenWithoutRegardToCase)
{
    ScopedEnv mixed("K4TestWinDir", "/mixed");
    ScopedEnv unset("K4TESTUNSET", nullptr);
    EXPECT_EQ(GetEnv("K4TestWinDir"), "/mixed");
    EXPECT_EQ(GetEnv("k4testwindir"), "/mixed");
    EXPECT_EQ(GetEnv("K4TESTUNSET"), "");
#ifndef _WIN32 // on Windows the two names are one variable
    {
        ScopedEnv upper("K4TESTWINDIR", "/upper");
        EXPECT_EQ(GetEnv("K4TESTWINDIR"), "/upper");
        EXPECT_EQ(GetEnv("K4TestWinDir"), "/mixed");
    }
#endif
}

TEST(PathsTest, WindowsPathsResolveOnDisk)
{
    TempDir dir;
    const std::string file = dir.Write("DuvoroDuzo/K4/Client/K4Client.INI", "x");
    const std::string windows = dir.Str() + "\\duvoroduzo\\K4\\CLIENT\\k4client.ini";
#ifndef _WIN32 // Windows finds the names itself: the path stays as written
    EXPECT_EQ(ResolvePath(windows), file);
#endif
    EXPECT_TRUE(FileExists(windows));
    EXPECT_FALSE(DirectoryExists(windows));
    EXPECT_TRUE(DirectoryExists(dir.Str() + "\\DUVORODUZO\\k4"));
    EXPECT_FALSE(FileExists(dir.Str() + "\\DUVORODUZO\\k4"));
}

TEST(PathsTest, ExactNameWinsAndMissingPartsStayAsWritten)
{
#ifdef _WIN32
    GTEST_SKIP() << "two names that differ only in case cannot both exist on Windows";
#endif
    TempDir dir;
    dir.Write("Data/a.txt", "upper");
    dir.Write("data/a.txt", "lower");
    EXPECT_EQ(ResolvePath(dir.Str() + "/data/A.TXT"), dir.Path() / "data" / "a.txt");
    EXPECT_EQ(ResolvePath(dir.Str() + "\\DATA\\New\\File.txt"), dir.Path() / "Data" / "New" / "File.txt");
    EXPECT_EQ(ResolvePath(dir.Str() + "//data///"), dir.Path() / "data" / "");
}

// A trailing separator names a folder, so no file answers to it.
TEST(PathsTest, ATrailingSeparatorNamesAFolder)
{
    TempDir dir;
    dir.Write("DuvoroDuzo/present.txt", "x");
    for (const char* tail : {"\\", "/", "\\\\"}) {
        EXPECT_FALSE(FileExists(dir.Str() + "\\DuvoroDuzo\\present.txt" + tail)) << tail;
        EXPECT_TRUE(DirectoryExists(dir.Str() + "\\duvoroduzo" + tail)) << tail;
    }
    EXPECT_TRUE(FileExists(dir.Str() + "\\DuvoroDuzo\\present.txt"));
    EXPECT_EQ(ResolvePath("/"), "/");
}

TEST(PathsTest, CreatesAndDeletesThroughResolvedNames)
{
    TempDir dir;
    dir.Write("Logs/old.log", "x");
    EXPECT_TRUE(CreateDir(dir.Str() + "\\LOGS\\Archive"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "Logs" / "Archive"));
    EXPECT_FALSE(CreateDir(dir.Str() + "\\missing\\Archive"));
    EXPECT_TRUE(DeleteFile(dir.Str() + "\\logs\\OLD.LOG"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Logs" / "old.log"));
    EXPECT_FALSE(DeleteFile(dir.Str() + "\\logs\\OLD.LOG"));
    EXPECT_FALSE(DeleteFile(dir.Str() + "\\logs\\Archive")); // folders are not files
}

TEST(PathsTest, NamePartsOfWindowsAndNativePaths)
{
    EXPECT_EQ(ExtractFileName("C:\\Program Files\\K4\\K4Client.exe"), "K4Client.exe");
    EXPECT_EQ(ExtractFileName("/opt/k4/k4check"), "k4check");
    EXPECT_EQ(ExtractFileName("C:K4.exe"), "K4.exe");
    EXPECT_EQ(ExtractFileName("dir\\"), "");
    EXPECT_EQ(ChangeFileExt("/opt/K4Support", ".INI"), "/opt/K4Support.INI");
    EXPECT_EQ(ChangeFileExt("/opt/K4Support.exe", ".INI"), "/opt/K4Support.INI");
    EXPECT_EQ(ChangeFileExt("C:\\a.b\\K4Support", ".log"), "C:\\a.b\\K4Support.log");
    EXPECT_EQ(ChangeFileExt("/opt/v1.2/tool.tar.gz", ""), "/opt/v1.2/tool.tar");
}

} // namespace
} // namespace k4::platform

namespace k4::platform {
namespace {

// Answers as FileExists does for the same path, for every kind of name.
TEST(FolderLookupTest, AgreesWithFileExists)
{
    test::TempDir dir;
    dir.Write("Client/Keys/NDA.pub", "key");
    dir.Write("Client/Keys/.pub", "key");
    dir.Write("Client/Keys/Folder.pub/inside", "");
    FolderLookup keys(dir.Str() + "\\client\\KEYS");
    for (const char* name : {"NDA.pub", "nda.PUB", ".pub", "Folder.pub", "folder.pub", "GONE.pub", "", ".", ".."}) {
        EXPECT_EQ(keys.FileExists(name), FileExists(dir.Str() + "\\client\\KEYS\\" + name)) << name;
    }
    EXPECT_TRUE(keys.FileExists("nda.pub"));
    EXPECT_FALSE(FolderLookup(dir.Str() + "/missing").FileExists("NDA.pub"));
}

// Resolves every kind of path as ResolvePath does, each through the listings
// it has made.
TEST(PathResolverTest, AgreesWithResolvePath)
{
    test::TempDir dir;
    dir.Write("Client/App.exe", "x");
    dir.Write("Client/Data/a.txt", "x");
    dir.Write("Client/data/a.txt", "x");
    dir.Write("Client/Sub/B.dat", "x");
    PathResolver paths;
    const std::string root = dir.Str();
    for (const std::string& path :
         {root + "\\CLIENT\\app.EXE", root + "\\client\\App.exe", root + "\\Client\\Gone.exe",
          root + "\\CLIENT\\gone.exe", root + "\\client\\DATA\\A.TXT", root + "\\client\\data\\a.txt",
          root + "\\Client\\missing\\B.dat", root + "\\client\\sub\\b.DAT\\", root + "/Client//Sub///B.dat",
          root + "\\client\\SUB", std::string("relative\\name"), std::string("/"), root + "\\client\\app.exe"}) {
        EXPECT_EQ(paths.Resolve(path), ResolvePath(path)) << path;
        EXPECT_EQ(paths.FileExists(path), FileExists(path)) << path;
    }
}

// One pass lists a folder once: a file that appears after a miss in its folder
// is not seen by the same resolver, a new one sees it.
TEST(PathResolverTest, ListsEachFolderOnce)
{
    test::TempDir dir;
    dir.Write("Client/App.exe", "x");
    PathResolver paths;
    EXPECT_FALSE(paths.FileExists(dir.Str() + "\\client\\late.dat"));
    dir.Write("Client/LATE.DAT", "x");
#ifndef _WIN32 // Windows lists nothing: it finds every name itself
    EXPECT_FALSE(paths.FileExists(dir.Str() + "\\client\\late.dat"));
#endif
    EXPECT_TRUE(paths.FileExists(dir.Str() + "\\client\\LATE.DAT")); // its exact name needs no listing
    EXPECT_TRUE(PathResolver().FileExists(dir.Str() + "\\client\\late.dat"));
}

} // namespace
} // namespace k4::platform
