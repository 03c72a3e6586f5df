#include "platform/FolderContents.h"

#include "TempDir.h"
#include "platform/FolderSearch.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <optional>

namespace k4::platform {
namespace {

using test::TempDir;
using Names = std::vector<std::string>;

// A client folder with one log, listed by the log search in an open scope.
class ListingScopeTest : public ::testing::Test {
protected:
    ListingScopeTest()
    {
        dir.Write("Client/a.log", "x");
        EXPECT_EQ(FolderListing(client).Find("*.log"), Names{"a.log"});
    }

    TempDir dir;
    const std::string client = dir.Str() + "\\Client";
    std::optional<ListingScope> run{std::in_place};
};

TEST_F(ListingScopeTest, AFolderIsListedOncePerScopeAndAfreshAfterIt)
{
    dir.Write("Client/b.log", "x");
    {
        const ListingScope inner; // part of the run
        EXPECT_EQ(FolderListing(client).Find("*.log"), Names{"a.log"});
    }
    EXPECT_EQ(FolderListing(client).Find("*.log"), Names{"a.log"});
    run.reset();
    EXPECT_EQ(FolderListing(client).Find("*.log"), (Names{"a.log", "b.log"}));
}

#ifndef _WIN32 // Windows finds a name without regard to case itself
TEST_F(ListingScopeTest, TheLogSearchAndTheLookupWithoutRegardToCaseShareTheListing)
{
    dir.Write("Client/DATA.DAT", "x");
    {
        PathResolver paths;
        EXPECT_TRUE(paths.FileExists(client + "\\DATA.DAT"));  // under its own name: no listing needed
        EXPECT_FALSE(paths.FileExists(client + "\\data.dat")); // the run's listing has no such name
    }
    run.reset();
    EXPECT_TRUE(PathResolver().FileExists(client + "\\data.dat"));
}
#endif

TEST(FoldedNamesTest, FindsTheOrdinallyFirstNameWithoutRegardToAsciiCase)
{
    FolderContents contents;
    for (const char* name : {"b.TXT", "B.txt", "a", "\xC3\x89.txt", "zz"})
        contents.Add(name, true);
    const FoldedNames folded(std::make_shared<const FolderContents>(std::move(contents)));
    const struct {
        const char* Name;
        std::optional<std::string_view> Found;
    } cases[] = {
        {"b.txt", "B.txt"},
        {"B.TXT", "B.txt"},
        {"A", "a"},
        {"ZZ", "zz"},
        {"\xC3\x89.TXT", "\xC3\x89.txt"},
        {"\xC3\xA9.txt", std::nullopt}, // only ASCII letters are folded
        {"c", std::nullopt},
        {"", std::nullopt},
        {"zzz", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folded.Find(c.Name), c.Found) << c.Name;
}

} // namespace
} // namespace k4::platform
