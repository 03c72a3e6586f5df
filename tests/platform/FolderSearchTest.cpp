/*
 * Checks the folder search helpers. MatchesMask applies Windows wildcards without regard to case.
 * FindFiles takes a backslash path ending in a mask and returns the visible regular files that
 * match, in byte order. FileSizeOf reports the size of one named file.
 */
#include "platform/FolderSearch.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace k4::platform {
namespace {

using test::TempDir;

TEST(FolderSearchTest, WindowsWildcardsWithoutRegardToCase)
{
    // Each case pairs a name with a mask and the expected result of MatchesMask.
    struct {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"K4Client.LOG", "*.log", true},
        {"k4client.log.old", "*.log", false},
        {"a.log", "?.LOG", true},
        {"ab.log", "?.log", false},
        {"\xC3\xA9.log", "?.log", true},
        {"report.xml", "*", true},
        {"", "*", true},
        {"", "?", false},
        {"abcabd", "*ab?", true},
        {"abcabd", "a*c*d", true},
        {"abc", "a*c*d", false},
        {"Trace.csl", "T*.C?L", true},
        {"x.elf", "*.elf*", true},
        {"x", "", false},
        {"\xC3\xA9.LOG", "*.log", true},
        {"log", "*.log", false},
        {".log", "*.log", true},
        {"a.log", "*.l?g", true},
    };
    // The cases show that "?" takes the multi-byte UTF-8 sequence before ".log" as one character.
    // They also show that "*" may match nothing (".log") and that an empty mask matches no name.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

TEST(FolderSearchTest, FindsPlainVisibleFilesInNameOrder)
{
    TempDir dir;
    dir.Write("Client/b.log", "12345");
    dir.Write("Client/A.LOG", "1");
    dir.Write("Client/c.log", "");
    dir.Write("Client/.hidden.log", "x");
    dir.Write("Client/other.txt", "x");
    dir.Write("Client/folder.log/inside.log", "x");
    dir.Write("Client/.cache/inner.log", "x");
    std::vector<std::string> expected{"A.LOG", "b.log", "c.log"};
#ifndef _WIN32 // on Windows a link is never followed, and wine makes none
    std::filesystem::create_symlink(dir.Path() / "Client" / "b.log", dir.Path() / "Client" / "link.log");
    std::filesystem::create_symlink(dir.Path() / "Client" / "gone.txt", dir.Path() / "Client" / "dangling.log");
    std::filesystem::create_symlink(dir.Path() / "Client" / "folder.log", dir.Path() / "Client" / "linked.log");
    expected.push_back("link.log");
#endif

    // "client" is lower case while the folder is "Client", so the folder is found without regard
    // to case. Hidden entries, the folder named folder.log and other.txt are all left out.
    EXPECT_EQ(FindFiles(dir.Str() + "\\client\\*.log"), expected);
    // A missing folder yields an empty result, not an error.
    EXPECT_TRUE(FindFiles(dir.Str() + "\\missing\\*.log").empty());
    EXPECT_TRUE(FindFiles(dir.Str() + "\\client\\*.elf").empty());
}

TEST(FolderSearchTest, NamesSharingLongBeginningsComeInByteOrder)
{
    TempDir dir;
    std::vector<std::string> names{"K4Client_2024-12-17_1.log",
                                   "K4Client_2024-12-17_10.log",
                                   "K4Client_2024-12-17_2.log",
                                   "K4Client_2024-12-17_.log",
                                   "K4Client_2024-12-17.log",
                                   "K4Client_2024-12-17_1x.log",
                                   "K4Client_2024-12-17_1.logs",
                                   "K4Client_\xC3\xA9.log",
                                   "K4Client_Z.log",
                                   "K4.log"};
    for (const std::string& name : names)
        dir.Write("Logs/" + name, "x");
    dir.Write("Logs/K4Client_2024-12-17_3.txt", "x");
    // The ".logs" name does not match, because "*.log" must match through to the end of the name.
    std::erase(names, "K4Client_2024-12-17_1.logs");
    // Expected order is plain byte order: "_1.log" sorts before "_10.log" because '.' (0x2E) is
    // lower than '0' (0x30).
    std::sort(names.begin(), names.end());
    EXPECT_EQ(FindFiles(dir.Str() + "\\Logs\\*.log"), names);
}

TEST(FolderSearchTest, SizeOfOneFileHiddenIncluded)
{
    TempDir dir;
    dir.Write("Logs/.hidden.log", "abc");
    // A hidden file is still sized, and the folder name matches without regard to case.
    EXPECT_EQ(FileSizeOf(dir.Str() + "\\LOGS\\.hidden.log"), 3);
    EXPECT_EQ(FileSizeOf(dir.Str() + "\\LOGS\\none.log"), std::nullopt);
    // A folder has no file size, so the result is nullopt, as for a missing file.
    EXPECT_EQ(FileSizeOf(dir.Str() + "\\LOGS"), std::nullopt);
}

} // namespace
} // namespace k4::platform
