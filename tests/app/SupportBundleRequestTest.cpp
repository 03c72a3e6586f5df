#include "app/SupportBundleRequest.h"

#include "app/BundleContents.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace k4 {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

const char Token[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
const char BareToken[] = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

class TokenToRedactTest : public ::testing::Test {
protected:
    fs::path TokenFile() const { return dir.Path() / "pf/DuvoroDuzo/K4/Client/service.token"; }

    TempDir dir;
    ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    ScopedEnv winDir{"WinDir", (dir.Str() + "/win").c_str()};
};

// Read as the upload reads it: a byte order mark or blanks hide nothing.
TEST_F(TokenToRedactTest, TheTokenIsReadInEveryFormTheUploadAccepts)
{
    for (const std::string& content : {std::string(Token), std::string("\xEF\xBB\xBF") + Token + "\r\n",
                                       std::string("  ") + Token + "\n", std::string(BareToken)}) {
        dir.Write("pf/DuvoroDuzo/K4/Client/service.token", content);
        const TokenRedaction redaction = TokenToRedact({});
        EXPECT_EQ(redaction.Secrets.Secrets, std::vector<std::string>{BareToken}) << content;
        EXPECT_FALSE(redaction.Secrets.MaskUnknownGuids);
        EXPECT_EQ(redaction.Gap, "");
    }
}

TEST_F(TokenToRedactTest, ATokenThatCannotBeReadMakesTheRedactionIncomplete)
{
    EXPECT_EQ(TokenToRedact({}).Gap, "") << "no token file: nothing to hide";
    // Something there that cannot be read (a service-owned file for a user;
    // for the tests, which may run as root, a folder in its place).
    fs::create_directories(TokenFile());
    const TokenRedaction redaction = TokenToRedact({"{11111111-2222-3333-4444-555555555555}"});
    // the path as the system writes it (native separators on Windows)
    EXPECT_TRUE(redaction.Gap.starts_with("incomplete: the service token file \"")) << redaction.Gap;
    EXPECT_NE(redaction.Gap.find("service.token\" could not be read"), std::string::npos) << redaction.Gap;
    EXPECT_TRUE(redaction.Secrets.MaskUnknownGuids);
    EXPECT_EQ(redaction.Secrets.KnownGuids, std::vector<std::string>{"{11111111-2222-3333-4444-555555555555}"});
}

// Listings name, size and time, never a byte of a key; the settings files in
// use go in under settings/.
TEST_F(TokenToRedactTest, TheBundleGetsListingsFactsAndTheSettingsInUse)
{
    dir.Write("pf/DuvoroDuzo/K4/Client/Keys/target.key", "PRIVATE KEY");
    const auto texts = BundleTexts({"P1", "EMIS", "alice", "WS-7", "Windows_NT"});
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].first, "listings/Keys.txt");
    EXPECT_NE(texts[0].second.find("\ntarget.key\t11\t"), std::string::npos) << texts[0].second;
    EXPECT_EQ(texts[0].second.find("PRIVATE"), std::string::npos);
    EXPECT_NE(texts[1].second.find("# no files"), std::string::npos) << texts[1].second;
    EXPECT_TRUE(texts[2].second.starts_with("Operating system: Windows_NT (")) << texts[2].second;
    EXPECT_NE(texts[2].second.find("\nTime zone: "), std::string::npos);
    EXPECT_NE(texts[2].second.find("\nFree space on the client's drive: "), std::string::npos);
    std::vector<std::string> names;
    for (const CollectedItem& item : SettingsFiles(dir.Str() + "/K4Support.INI"))
        names.push_back(item.BundleName);
    EXPECT_EQ(names.front(), "settings/K4Client.INI");
    EXPECT_EQ(names[4], "settings/K4Support.INI");
    EXPECT_TRUE(names.back().starts_with("dashboard/")) << names.back();
    EXPECT_EQ(names.size(), 6u);
}

} // namespace
} // namespace k4
