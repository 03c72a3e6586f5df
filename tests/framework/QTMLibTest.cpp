/*
 * Tests the store component that reads and writes named text items in a folder it finds through
 * the WinDir environment variable and QTMClient.INI. The fixture builds a scratch tree, points
 * WinDir at its Windows folder, and writes the INI there. Open then calls Create followed by
 * Initialise(0), and reads must come after Initialise. The tests cover how the folder is found:
 * QTMStore under the Windows folder by default, or a [Store] Folder setting, relative or absolute.
 * They also cover text round trips, size bounds and the refusal of item names that are not plain
 * file names.
 */
#include "framework/QTMLib.h"

#include "TempDir.h"
#include "framework/QTXExceptions.h"
#include "platform/FileContent.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace k4 {
namespace {

namespace fs = std::filesystem;

// A Windows folder holding QTMClient.INI; WinDir points at it for the test.
class QTMStoreTest : public testing::Test {
protected:
    // The INI goes into the same Windows folder that winDir_ points at, so the store finds it
    // there.
    void WriteIni(std::string_view content) { dir_.Write("Windows/QTMClient.INI", content); }
    fs::path Windows() const { return dir_.Path() / "Windows"; }

    // Create and Initialise(0) in that order. InitialiseComesFirst shows that a read before
    // Initialise throws EAssertionFailed.
    std::unique_ptr<IQTMLib> Open()
    {
        auto store = CoQTMLib::Create();
        store->Initialise(0);
        return store;
    }

    test::TempDir dir_;
    // Declared after dir_, so the scratch folder exists before the variable is set. Members are
    // destroyed in reverse order, so the variable is restored before the folder goes.
    test::ScopedEnv winDir_{"WinDir", (dir_.Path() / "Windows").c_str()};
};

TEST_F(QTMStoreTest, MissingFolderMeansNotInstalled)
{
    // The INI names no store folder and no QTMStore folder exists, so Create alone must throw.
    // ADD_FAILURE records the case where it returns.
    WriteIni("[Client]\nPracticeCode=P1\n");
    try {
        CoQTMLib::Create();
        ADD_FAILURE();
    } catch (const EOleSysError& e) {
        // It names the folder and what to do about it.
        const std::string expected = "The QTM library component is not installed: store folder " +
                                     (Windows() / "QTMStore").string() +
                                     " not found. Install the practice client, or set [Store] Folder in ";
        // Only the prefix is compared, because the message goes on to name the INI's location,
        // which is checked by its tail below.
        EXPECT_EQ(e.Message().substr(0, expected.size()), expected);
        EXPECT_NE(e.Message().find("QTMClient.INI to its store folder"), std::string::npos);
    }
}

TEST_F(QTMStoreTest, DefaultFolderBesideTheIni)
{
    fs::create_directories(Windows() / "QTMStore");
    // With no INI written, the folder resolves to QTMStore inside the Windows folder.
    EXPECT_EQ(QTMStoreFolder(), (Windows() / "QTMStore").string());
    Open()->WriteText("delta.xml", "<delta/>");
    EXPECT_EQ(test::ReadFile(Windows() / "QTMStore" / "delta.xml"), "<delta/>");
}

TEST_F(QTMStoreTest, ConfiguredFolderRelativeOrAbsolute)
{
    fs::create_directories(dir_.Path() / "Shared" / "Store");
    // Section and key are in lower case here and capitalised below, so the INI lookup ignores
    // case. The backslashed relative path resolves against the Windows folder, landing in
    // Shared/Store.
    WriteIni("[store]\nfolder=..\\Shared\\Store\n");
    Open()->WriteText("a.txt", "relative");
    EXPECT_EQ(test::ReadFile(dir_.Path() / "Shared" / "Store" / "a.txt"), "relative");

    // Rewriting the INI and opening a fresh store picks up the new absolute folder.
    WriteIni("[Store]\nFolder=" + (dir_.Path() / "Shared").string() + "\n");
    Open()->WriteText("a.txt", "absolute");
    EXPECT_EQ(test::ReadFile(dir_.Path() / "Shared" / "a.txt"), "absolute");
}

TEST_F(QTMStoreTest, TextsRoundTripAndEmptyReadsEmpty)
{
    fs::create_directories(Windows() / "QTMStore");
    auto store = Open();
    // An item never written reads as empty text rather than throwing.
    EXPECT_EQ(store->ReadText("reportEvents.lck"), "");
    store->WriteText("reportEvents.lck", "WORKSTATION7");
    EXPECT_EQ(store->ReadText("reportEvents.lck"), "WORKSTATION7");
    // Writing empty text reads back as empty, the same answer as an item never written.
    store->WriteText("reportEvents.lck", "");
    EXPECT_EQ(store->ReadText("reportEvents.lck"), "");
    // CRLF line ends and multibyte bytes come back byte for byte, so no newline or encoding
    // translation happens.
    const std::string xml = "<?xml version=\"1.0\"?>\r\n<rules>caf\xC3\xA9</rules>\r\n";
    store->WriteText("reportEvents.xml", xml);
    EXPECT_EQ(store->ReadText("reportEvents.xml"), xml);

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Windows() / "QTMStore"))
        files.push_back(entry.path().filename().string());
    // directory_iterator order is unspecified, so the names are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"reportEvents.lck", "reportEvents.xml"}))
        << "no temporary file is left behind";
}

// A large practice's queue outgrows the bound of the other whole-file reads.
TEST_F(QTMStoreTest, ItemsAreReadUpToTheirOwnBound)
{
    const fs::path item = dir_.Write("Windows/QTMStore/indexSnapshot.xml", "");
    // resize_file pads with zero bytes. One byte over platform::MaxReadSize is still read whole,
    // so item reads use MaxItemSize, and one byte over that bound throws EFOpenError.
    fs::resize_file(item, platform::MaxReadSize + 1);
    auto store = Open();
    EXPECT_EQ(store->ReadText("indexSnapshot.xml").size(), platform::MaxReadSize + 1);
    fs::resize_file(item, MaxItemSize + 1);
    EXPECT_THROW(store->ReadText("indexSnapshot.xml"), EFOpenError);
}

TEST_F(QTMStoreTest, NamesThatAreNotPlainFileNamesAreRefused)
{
    fs::create_directories(Windows() / "QTMStore");
    auto store = Open();
    // The names are empty, dot entries, names with a separator or a drive prefix, and one with an
    // embedded NUL, built with explicit length 3 so the NUL is kept.
    const std::vector<std::string> names = {"",         ".",         "..",     "../escape",
                                            "sub/item", "sub\\item", "C:item", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        try {
            store->WriteText(name, "x");
            ADD_FAILURE() << name;
        } catch (const EQTXException& e) {
            // The message quotes the name exactly as given.
            EXPECT_EQ(e.Message(), "Invalid item name '" + name + "'");
        }
        EXPECT_THROW(store->ReadText(name), EQTXException) << name;
    }
    // Nothing was written outside the store folder or inside it.
    EXPECT_FALSE(fs::exists(Windows() / "escape"));
    EXPECT_TRUE(fs::is_empty(Windows() / "QTMStore"));
}

TEST_F(QTMStoreTest, InitialiseComesFirst)
{
    fs::create_directories(Windows() / "QTMStore");
    auto store = CoQTMLib::Create();
    // Created but never initialised.
    EXPECT_THROW(store->ReadText("delta.xml"), EAssertionFailed);
}

} // namespace
} // namespace k4
