/*
 * Checks CollectedFile, which opens a named entry in a folder, reads it by offset and copies it
 * into a file that only its owner can access. Open gives an empty result for a missing file or
 * folder. It throws EFOpenError for symbolic links, pipes, folders and hard-linked files, and the
 * message names the path and the reason. ScratchFile keeps appended data in a file that has no
 * name in the folder.
 */
#include "platform/CollectedFile.h"
#include "platform/Exceptions.h"
#include "platform/ScratchFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace k4::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

TEST(CollectedFileTest, ARegularFileIsReadAndCopiedForItsOwnerOnly)
{
    TempDir dir;
    const std::string big(300000, 'x'); // more than one block
    dir.Write("client/source.log", big);
    const std::string target = dir.Write("target.log", "old and longer than nothing");
    ::chmod(target.c_str(), 0644);
    const auto file = CollectedFile::Open(dir.Str() + "/client", "source.log");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), 300000);
    char tail[4] = {};
    // A read of 4 bytes at offset 299998 returns only the 2 bytes that remain.
    EXPECT_EQ(file->ReadAt(299998, tail, sizeof tail), 2u);
    CopyToPrivateFile(*file, dir.Str(), "target.log");
    EXPECT_EQ(ReadFile(target), big);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A missing file and a missing folder both give an empty result, not an exception.
    EXPECT_FALSE(CollectedFile::Open(dir.Str() + "/client", "missing.log"));
    EXPECT_FALSE(CollectedFile::Open(dir.Str() + "/no-folder", "source.log"));
}

TEST(CollectedFileTest, LinksPipesAndFoldersAreRefusedWithoutBeingRead)
{
    TempDir dir;
    dir.Write("secret.token", "{TOKEN}");
    dir.Write("client/real.log", "log");
    const fs::path client = dir.Path() / "client";
    fs::create_symlink(dir.Path() / "secret.token", client / "token.log");
    fs::create_symlink(client / "real.log", client / "inside.log");
    ASSERT_EQ(::mkfifo((client / "pipe.log").c_str(), 0600), 0);
    fs::create_directory(client / "folder.log");
    dir.Write("Keys/target.key", "PRIVATE KEY");
    // key.log is a regular file with a second hard link, and the hard-link check refuses it.
    fs::create_hard_link(dir.Path() / "Keys/target.key", client / "key.log");
    // Links are refused whether they point outside the folder or at a file inside it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"key.log", HardLinkReason},
        {"token.log", "It is a link; links are not followed"},
        {"inside.log", "It is a link; links are not followed"},
        {"pipe.log", "It is not a regular file"},
        {"folder.log", "It is not a regular file"},
    };
    for (const auto& [name, reason] : cases) {
        try {
            CollectedFile::Open(client.string(), name);
            ADD_FAILURE() << name << " was opened";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message(), "Cannot open file \"" + (client / name).string() + "\". " + reason);
        }
    }
}

// A listed name is the entry's own, a backslash in it included.
TEST(CollectedFileTest, ANameWithABackslashIsItsOwnEntry)
{
    TempDir dir;
    dir.Write("client/sub\\x.log", "with a backslash");
    dir.Write("client/Index.xml", "case differs");
    const auto file = CollectedFile::Open(dir.Str() + "/client", "sub\\x.log");
    ASSERT_TRUE(file);
    // 16 is the byte length of "with a backslash", so the entry whose name holds a backslash was
    // opened, not x.log in a sub folder.
    EXPECT_EQ(file->Size(), 16);
    // The lookup ignores case: index.xml finds Index.xml.
    EXPECT_TRUE(CollectedFile::Open(dir.Str() + "/client", "index.xml"));
}

TEST(ScratchFileTest, KeepsWhatIsAppendedWithoutAName)
{
    TempDir dir;
    ScratchFile scratch(dir.Str());
    scratch.Append("first ");
    scratch.Append(std::string(100000, 'y'));
    EXPECT_EQ(scratch.Size(), 100006);
    char text[6] = {};
    EXPECT_EQ(scratch.ReadAt(0, text, sizeof text), 6u);
    EXPECT_EQ(std::string(text, 6), "first ");
    // The folder stays empty, so the scratch data is never visible under a name.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

} // namespace
} // namespace k4::platform
