#include "platform/PrivateOutput.h"

#include "platform/Exceptions.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>

namespace k4::platform {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Refusal(const std::string& folder)
{
    try {
        EnsurePrivateFolder(folder);
    } catch (const EInOutError& e) {
        return e.Message();
    }
    return "";
}

TEST(PrivateOutputTest, PublishNeverReplacesAndReplaceNeverFollows)
{
    TempDir dir;
    const std::string outside = dir.Write("outside/victim", "someone else's");
    fs::create_directories(dir.Path() / "out");
    const std::string folder = (dir.Path() / "out").string();
    dir.Write("out/taken.zip", "earlier");
    {
        NewPrivateFile file(folder);
        file.Write("new ");
        file.Write("bytes");
        EXPECT_FALSE(file.Publish("taken.zip"));
        EXPECT_TRUE(file.Publish("free.zip"));
    }
    EXPECT_EQ(ReadFile(dir.Path() / "out/taken.zip"), "earlier");
    EXPECT_EQ(ReadFile(dir.Path() / "out/free.zip"), "new bytes");
    {
        NewPrivateFile file(folder);
        file.Write("replaced");
        file.Replace("taken.zip");
    }
    EXPECT_EQ(ReadFile(dir.Path() / "out/taken.zip"), "replaced");
    {
        NewPrivateFile unnamed(folder);
        unnamed.Write("never named");
    }
    EXPECT_EQ(Names(dir.Path() / "out"), (std::vector<std::string>{"free.zip", "taken.zip"}));
    fs::create_directory(dir.Path() / "out/folder");
    NewPrivateFile onFolder(folder);
    EXPECT_THROW(onFolder.Replace("folder"), EInOutError);
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat((dir.Path() / "out/free.zip").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A link planted at the name: never written through.
    fs::create_symlink(outside, dir.Path() / "out/planted.zip");
    NewPrivateFile publish(folder);
    publish.Write("bundle");
    EXPECT_FALSE(publish.Publish("planted.zip"));
    NewPrivateFile replace(folder);
    replace.Write("report");
    replace.Replace("planted.zip");
    EXPECT_FALSE(fs::is_symlink(dir.Path() / "out/planted.zip"));
    EXPECT_EQ(ReadFile(dir.Path() / "out/planted.zip"), "report");
    EXPECT_EQ(ReadFile(outside), "someone else's");
#endif
}

TEST(PrivateOutputTest, APrivateFolderIsMadeOrCheckedNeverTrustedBlindly)
{
    TempDir dir;
    const std::string made = (dir.Path() / "made").string();
    EXPECT_EQ(Refusal(made), "");
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_EQ(Refusal(made), "") << "reused when it is the user's own";
    EXPECT_NE(Refusal((dir.Path() / "no/such/parent").string()).find("Unable to create directory"), std::string::npos);
#ifndef _WIN32
    struct stat info {};
    ASSERT_EQ(::stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    dir.Write("file", "");
    fs::create_directories(dir.Path() / "shared");
    ::chmod((dir.Path() / "shared").c_str(), 01777);
    fs::create_directories(dir.Path() / "theirs");
    fs::create_directory_symlink(dir.Path() / "made", dir.Path() / "link");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir.Path() / "theirs").c_str(), 65534, 65534), 0);
    }
    const std::pair<const char*, const char*> cases[] = {
        {"link", "it is a link; links are not followed"},
        {"file", "it is not a folder"},
        {"shared", "other users may write to it"},
        {"theirs", root ? "it belongs to another user" : ""},
    };
    for (const auto& [name, reason] : cases) {
        const std::string folder = (dir.Path() / name).string();
        const std::string message = Refusal(folder);
        if (*reason == '\0') {
            EXPECT_EQ(message, "") << name;
            continue;
        }
        EXPECT_TRUE(message.starts_with("Unable to use directory " + folder + ": " + reason)) << message;
    }
#endif
}

} // namespace
} // namespace k4::platform
