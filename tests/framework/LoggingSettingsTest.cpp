/*
 * Checks the logging settings kept in OrvaneLogging.INI under the Windows folder named by the
 * windir variable. The file holds an overall Level and an AppSpecificLogging switch under
 * [Logging], and a Level in each component's section. Stored numbers run opposite to levels, so
 * Level=4 reads as 0 and Level=0 as 4. Reads fall back to defaults on a missing file, section or
 * unreadable value. Writes change only their own line and refuse levels outside 0 to 3 without
 * touching the file.
 */
#include "framework/QTXLogging.h"

#include "TempDir.h"
#include "framework/QTXExceptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace k4 {
namespace {

namespace fs = std::filesystem;

// OrvaneLogging.INI in a scratch Windows folder.
class LoggingSettingsTest : public testing::Test {
protected:
    // Writes the settings file in the scratch folder, which windir names during the test.
    void WriteSettings(std::string_view content) { dir_.Write("OrvaneLogging.INI", content); }
    std::string Settings() const { return test::ReadFile(Path()); }
    fs::path Path() const { return dir_.Path() / "OrvaneLogging.INI"; }

    test::TempDir dir_;
    // Points windir at the scratch folder for the whole test.
    test::ScopedEnv windir_{"windir", dir_.Str().c_str()};
};

TEST_F(LoggingSettingsTest, PathComesFromWinDirWhateverItsCase)
{
    // Removes the lowercase name and sets the mixed-case one; the path is still found.
    test::ScopedEnv lower("windir", nullptr);
    test::ScopedEnv mixed("WinDir", dir_.Str().c_str());
    EXPECT_EQ(LoggingSettingsPath(), Path().string());
}

// The example of docs/logging.md, as a user would copy it, reads as it says.
TEST_F(LoggingSettingsTest, TheDocumentedExampleReadsAsDocumented)
{
    const std::string doc = test::ReadFile(fs::path(K4_SOURCE_DIR) / "docs" / "logging.md");
    // Takes the first ini block of the guide; 7 is the length of "```ini\n", so the text starts
    // right after that fence line.
    const std::size_t start = doc.find("```ini\n");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = doc.find("```", start + 7);
    WriteSettings(doc.substr(start + 7, end - start - 7));
    EXPECT_EQ(ReadLoggingLevel(), SettingNumberToLevel(3));
    EXPECT_TRUE(ReadAppSpecificLogging());
    EXPECT_EQ(ReadComponentLoggingLevel("K4Client"), SettingNumberToLevel(2));
}

TEST_F(LoggingSettingsTest, LevelReadsWithDefaults)
{
    // With no file, the level is 1.
    EXPECT_EQ(ReadLoggingLevel(), 1) << "no file: Info";
    // Section and key names match in any case, and 0x2 is read as hex. An unreadable or empty
    // value, or another section, gives 1, and 5 becomes -1, as 4 minus 5.
    const std::pair<const char*, int> cases[] = {
        {"[Logging]\r\nLevel=4\r\n", 0},    {"[Logging]\r\nLevel=1\r\n", 3}, {"[logging]\r\nlevel=0x2\r\n", 2},
        {"[Logging]\r\nLevel=high\r\n", 1}, {"[Logging]\r\nLevel=\r\n", 1},  {"[Other]\r\nLevel=4\r\n", 1},
        {"[Logging]\r\nLevel=5\r\n", -1},   {"[Logging]\r\nLevel=0\r\n", 4},
    };
    for (const auto& [content, level] : cases) {
        WriteSettings(content);
        EXPECT_EQ(ReadLoggingLevel(), level) << content;
    }
}

TEST(LoggingLevelNumbers, ConvertOnTheLowByteBothWays)
{
    // Only the low byte of the number counts: 260 keeps 4 and gives 0. From 0 to 5, the level is 4
    // minus the number.
    const std::pair<int32_t, int> toLevel[] = {{4, 0}, {3, 1},   {2, 2},  {1, 3},     {5, -1},
                                               {0, 4}, {260, 0}, {-1, 5}, {132, -128}};
    for (const auto& [number, level] : toLevel)
        EXPECT_EQ(SettingNumberToLevel(number), level) << number;
    // Every valid level survives the round trip.
    for (int level = 0; level <= 3; ++level)
        EXPECT_EQ(SettingNumberToLevel(LevelToSettingNumber(level)), level);
    // Levels outside 0 to 3 cannot be turned into a number.
    for (int bad : {-1, 4, 255}) {
        try {
            LevelToSettingNumber(bad);
            ADD_FAILURE() << bad;
        } catch (const EQTXUnexpectedState& e) {
            EXPECT_EQ(e.Message(), "Unexpected enumeration value");
        }
    }
}

TEST_F(LoggingSettingsTest, WritesChangeOnlyTheirLine)
{
    WriteSettings("; shared by the components\r\n[Logging]\r\nLevel=3\r\nAppSpecificLogging=0\r\n"
                  "[K4Client]\r\nLevel=2\r\n");
    // Level 0 is stored as 4, and component levels 3 and 1 as 1 and 3. The comment line stays, and
    // the new section is appended at the end.
    WriteLoggingLevel(0);
    WriteAppSpecificLogging(true);
    WriteComponentLoggingLevel("K4Client", 3);
    WriteComponentLoggingLevel("VellixBridge", 1);
    EXPECT_EQ(Settings(), "; shared by the components\r\n"
                          "[Logging]\r\nLevel=4\r\nAppSpecificLogging=1\r\n"
                          "[K4Client]\r\nLevel=1\r\n[VellixBridge]\r\nLevel=3\r\n");
    EXPECT_EQ(ReadLoggingLevel(), 0);
    EXPECT_TRUE(ReadAppSpecificLogging());
    // Component section names match in any case.
    EXPECT_EQ(ReadComponentLoggingLevel("k4client"), 3);
    EXPECT_EQ(ReadComponentLoggingLevel("VellixBridge"), 1);

    WriteAppSpecificLogging(false);
    EXPECT_FALSE(ReadAppSpecificLogging());
    // Switching it off writes 0 rather than removing the key.
    EXPECT_NE(Settings().find("AppSpecificLogging=0\r\n"), std::string::npos);
}

TEST_F(LoggingSettingsTest, WriteCreatesTheFile)
{
    WriteLoggingLevel(2);
    // The file did not exist; the first write creates it.
    EXPECT_EQ(ReadLoggingLevel(), 2);
    EXPECT_NE(Settings().find("Level=2"), std::string::npos) << Settings();
}

TEST_F(LoggingSettingsTest, AppSpecificLoggingIsOnOnlyForOne)
{
    EXPECT_FALSE(ReadAppSpecificLogging());
    // Only the value 1, also written 0x1, switches it on; 2, -1 and text all read as off.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"0x1", true}, {"2", false}, {"-1", false}, {"yes", false}};
    for (const auto& [value, on] : cases) {
        WriteSettings(std::string("[Logging]\r\nAppSpecificLogging=") + value + "\r\n");
        EXPECT_EQ(ReadAppSpecificLogging(), on) << value;
    }
}

TEST_F(LoggingSettingsTest, ComponentLevelAbsentOrOutOfRangeIsUnspecified)
{
    // -1 stands for no component level.
    EXPECT_EQ(ReadComponentLoggingLevel("K4Client"), -1) << "no file";
    // Another section, another key, 5 and text all give -1; 4 and 0 give 0 and 4.
    const std::pair<const char*, int> cases[] = {
        {"[Logging]\r\nLevel=4\r\n", -1},     {"[K4Client]\r\nOther=1\r\n", -1}, {"[K4Client]\r\nLevel=5\r\n", -1},
        {"[K4Client]\r\nLevel=soon\r\n", -1}, {"[K4Client]\r\nLevel=4\r\n", 0},  {"[K4Client]\r\nLevel=0\r\n", 4},
    };
    for (const auto& [content, level] : cases) {
        WriteSettings(content);
        EXPECT_EQ(ReadComponentLoggingLevel("K4Client"), level) << content;
    }
}

TEST_F(LoggingSettingsTest, UnspecifiedComponentLevelErasesTheWholeSection)
{
    WriteSettings("[Logging]\r\nLevel=3\r\n[K4Client]\r\nLevel=2\r\nTrace=1\r\n[After]\r\nA=1\r\n");
    // -1 removes the component's section with every key in it, here Trace as well, and leaves the
    // sections around it.
    WriteComponentLoggingLevel("K4Client", -1);
    EXPECT_EQ(Settings(), "[Logging]\r\nLevel=3\r\n[After]\r\nA=1\r\n");
    EXPECT_EQ(ReadComponentLoggingLevel("K4Client"), -1);
}

TEST_F(LoggingSettingsTest, LevelOutsideTheEnumerationLeavesTheFileAlone)
{
    const std::string before = "[Logging]\r\nLevel=3\r\n[K4Client]\r\nLevel=2\r\n";
    WriteSettings(before);
    // Each refused level throws before any write, so the text stays as it was.
    EXPECT_THROW(WriteLoggingLevel(4), EQTXUnexpectedState);
    EXPECT_THROW(WriteLoggingLevel(-1), EQTXUnexpectedState);
    EXPECT_THROW(WriteComponentLoggingLevel("K4Client", 7), EQTXUnexpectedState);
    EXPECT_THROW(WriteComponentLoggingLevel("K4Client", -2), EQTXUnexpectedState);
    EXPECT_EQ(Settings(), before);

    fs::remove(Path());
    // With no file, a refused write does not create one.
    EXPECT_THROW(WriteLoggingLevel(9), EQTXUnexpectedState);
    EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(LoggingSettingsTest, RefusedWriteNamesTheFile)
{
    const std::string missing = (dir_.Path() / "missing").string();
    // windir now names a folder that does not exist, so every kind of write fails.
    test::ScopedEnv gone("windir", missing.c_str());
    for (const auto& write :
         std::vector<std::function<void()>>{[] { WriteLoggingLevel(1); }, [] { WriteAppSpecificLogging(true); },
                                            [] { WriteComponentLoggingLevel("K4Client", 2); }}) {
        try {
            write();
            ADD_FAILURE();
        } catch (const EIniFileException& e) {
            // The message gives the full path in the platform's own separators.
            EXPECT_EQ(e.Message(), "Unable to write to " + test::Native(missing + "/OrvaneLogging.INI"));
        }
    }
}

} // namespace
} // namespace k4
