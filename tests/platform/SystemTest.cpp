#include "platform/Exceptions.h"
#include "platform/System.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sys/stat.h>

namespace k4::platform {
namespace {

using test::TempDir;

TEST(SystemTest, GuidsAreBracedUpperCaseVersion4AndUnique)
{
    const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string guid = NewGuid();
        ASSERT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(SystemTest, ProgramPathIsThisTest)
{
    const std::string path = ProgramPath();
    EXPECT_TRUE(path.starts_with('/'));
    EXPECT_TRUE(path.ends_with("/platform_tests")) << path;
}

TEST(SystemTest, SetsTheModificationTimeInLocalTime)
{
    TempDir dir;
    const std::string path = dir.Write("Report/Output.xml", "x");
    SetFileModified(dir.Str() + "\\report\\OUTPUT.XML", EncodeDateTime(2021, 3, 4, 5, 6, 7, 250));

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    std::tm local{};
    ::localtime_r(&info.st_mtim.tv_sec, &local);
    EXPECT_EQ(local.tm_year + 1900, 2021);
    EXPECT_EQ(local.tm_mon + 1, 3);
    EXPECT_EQ(local.tm_mday, 4);
    EXPECT_EQ(local.tm_hour, 5);
    EXPECT_EQ(local.tm_min, 6);
    EXPECT_EQ(local.tm_sec, 7);
    EXPECT_NEAR(info.st_mtim.tv_nsec / 1000000, 250, 1);

    EXPECT_THROW(SetFileModified(dir.Str() + "/none.xml", EncodeDateTime(2021, 1, 1)), EInOutError);
}

} // namespace
} // namespace k4::platform
