// What the upload side says and writes on Windows itself (run under wine here).
#include "upload/service/HttpChannel.h"
#include "upload/service/K4Security.h"
#include "upload/service/ROExceptions.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace k4 {
namespace {

// The C library has no text for a socket error: the reason is the system's.
TEST(WindowsServiceTest, AStoppedServiceIsRefusedInTheSystemsWords)
{
    HttpChannel channel("http://127.0.0.1:1/", ServiceTimeouts{});
    try {
        channel.Dispatch("request");
        ADD_FAILURE() << "connected";
    } catch (const EROConnectError& e) {
        EXPECT_EQ(e.Message().find("unknown error"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("refused"), std::string::npos) << e.Message();
    }
}

TEST(WindowsServiceTest, KeyFilesAreNamedWithOneKindOfSeparator)
{
    test::TempDir dir;
    std::string folder = dir.Str();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const KeyPairFiles files = GenerateKeyPair("target", folder);
    for (const std::string& path : {files.Public, files.Private}) {
        EXPECT_EQ(path.find('/'), std::string::npos) << path;
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    EXPECT_TRUE(files.Public.ends_with("\\target.pub")) << files.Public;
}

} // namespace
} // namespace k4
