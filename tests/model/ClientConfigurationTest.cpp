/*
 * Checks how the client's paths and block size come from the ProgramFiles environment variable and
 * an INI settings file. Each test gets a fresh temporary folder, and ProgramFiles points to it, so
 * every default path lies inside that folder. WriteSettings rewrites the INI file, and the getters
 * called after each rewrite reflect the new content. Key lookup is checked for found, missing,
 * empty and relative names.
 */
#include "model/K4ClientConfiguration.h"
#include "platform/Exceptions.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace k4 {
namespace {

using test::Native;
using test::ScopedEnv;
using test::TempDir;

class ClientConfigurationTest : public ::testing::Test {
protected:
    void WriteSettings(std::string_view body)
    {
        // The section header and CRLF line ends are always added, so callers pass only key=value
        // lines; each call overwrites the previous file.
        dir.Write("DuvoroDuzo/K4Client.INI", std::string("[Settings]\r\n") + std::string(body));
    }
    std::string Under(std::string_view relative) const { return Native(dir.Str() + std::string(relative)); }

    TempDir dir;
    // Declared after dir on purpose: members are initialised in declaration order, and this one
    // reads dir.Str().
    ScopedEnv programFiles{"ProgramFiles", dir.Str().c_str()};
};

TEST_F(ClientConfigurationTest, WithoutSettingsFileEverythingLiesUnderProgramFiles)
{
    EXPECT_EQ(K4ClientIniPath(), Under("/DuvoroDuzo/K4Client.INI"));
    EXPECT_EQ(K4ClientFolder(), Under("/DuvoroDuzo/K4/Client"));
    EXPECT_EQ(K4QueueFolder(), Under("/DuvoroDuzo/K4/Client/Queue"));
    EXPECT_EQ(K4KeysFolder(), Under("/DuvoroDuzo/K4/Client/Keys"));
    EXPECT_EQ(K4QueueIndexPath(), Under("/DuvoroDuzo/K4/Client/Queue/index.xml"));
    // 400 is the block size when the settings file is absent.
    EXPECT_EQ(K4BlockSize(), 400);
}

TEST_F(ClientConfigurationTest, K4FolderIsUsedAsWrittenWithLowerCaseClient)
{
    WriteSettings("K4Folder=/srv/K4\r\n");
    // A configured folder gets a lower-case client appended, unlike the default's Client, and the
    // queue path is built on it the same way.
    EXPECT_EQ(K4ClientFolder(), "/srv/K4" + Native("/client"));
    EXPECT_EQ(K4QueueIndexPath(), "/srv/K4" + Native("/client/Queue/index.xml"));

    WriteSettings("K4Folder=/srv/K4/\r\n");
    EXPECT_EQ(K4ClientFolder(), "/srv/K4/" + Native("/client")); // no separator removed
    WriteSettings("K4Folder=C:\\K4\\\r\n");
    EXPECT_EQ(K4ClientFolder(), "C:\\K4\\" + Native("/client")); // the value is not rewritten

    // An empty value counts as unset and falls back to the default under ProgramFiles.
    WriteSettings("K4Folder=\r\n");
    EXPECT_EQ(K4ClientFolder(), Under("/DuvoroDuzo/K4/Client"));
}

TEST_F(ClientConfigurationTest, BlockSize)
{
    // Text that is not a number, and empty text, fall back to 400, while an explicit 0 is kept and
    // a 0x prefix reads as hex, so 0x100 gives 256.
    const struct {
        const char* value;
        int32_t expected;
    } cases[] = {
        {"1024", 1024}, {"0", 0}, {"abc", 400}, {"", 400}, {"0x100", 256},
    };
    for (const auto& c : cases) {
        WriteSettings(std::string("BlockSize=") + c.value + "\r\n");
        EXPECT_EQ(K4BlockSize(), c.expected) << c.value;
    }
}

TEST_F(ClientConfigurationTest, FindKeyFile)
{
    // A key name maps to name plus .pub in the Keys folder; a missing key throws EFOpenError whose
    // message carries that full expected path.
    const std::string key = dir.Write("DuvoroDuzo/K4/Client/Keys/TARGET1.pub", "key");
    EXPECT_EQ(FindKeyFile("TARGET1"), key);

    const std::string missing = Under("/DuvoroDuzo/K4/Client/Keys/OTHER.pub");
    try {
        FindKeyFile("OTHER");
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Key file not found [" + missing + "]");
    }
}

TEST_F(ClientConfigurationTest, EmptyKeyLooksForDotPub)
{
    // The empty name still gets .pub appended, so the lookup fails until a file literally named
    // .pub exists.
    EXPECT_THROW(FindKeyFile(""), EFOpenError);
    const std::string key = dir.Write("DuvoroDuzo/K4/Client/Keys/.pub", "key");
    EXPECT_EQ(FindKeyFile(""), key);
}

TEST_F(ClientConfigurationTest, KeyNamingAnotherFolderIsNotFound)
{
    dir.Write("DuvoroDuzo/K4/Client/secret.pub", "not a key of the keys folder");
    // Both slash kinds are tried: neither form lets a key name reach secret.pub one folder above
    // Keys.
    EXPECT_THROW(FindKeyFile("../secret"), EFOpenError);
    EXPECT_THROW(FindKeyFile("..\\secret"), EFOpenError);
}

} // namespace
} // namespace k4
