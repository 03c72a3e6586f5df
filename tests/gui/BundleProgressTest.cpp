// "Save files" writes the bundle on a worker thread: after the delay a modal
// dialog shows the item, the bytes and the file, and Cancel stops the bundle
// and leaves no file behind.
#include "app/gui/BundleProgressDialog.h"

#include "TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace k4 {
namespace {

namespace fs = std::filesystem;

class BundleProgressTest : public ::testing::Test {
protected:
    BundleProgressTest()
    {
        fs::create_directories(dir.Path() / "win" / "QTMStore");
        fs::create_directories(dir.Path() / "out");
        request.Folder = (dir.Path() / "out").string();
        request.Facts = {"P1", "EMIS", "alice", "PC1", "Windows_NT"};
        request.ReportHtml = "<html></html>";
    }
    std::vector<std::string> Written() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.Path() / "out"))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test::TempDir dir;
    test::ScopedEnv win{"WinDir", (dir.Str() + "/win").c_str()};
    test::ScopedEnv programFiles{"ProgramFiles", (dir.Str() + "/pf").c_str()};
    BundleRequest request;
};

TEST_F(BundleProgressTest, AQuickBundleShowsNoDialog)
{
    request.ReportXml = "<report/>";
    bool dialogSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { dialogSeen = dialogSeen || QApplication::activeModalWidget() != nullptr; });
    watch.start(5);
    // A delay no loaded test machine reaches for six small items.
    const auto result = gui::WriteBundleWithProgress(nullptr, request, std::chrono::seconds(5));
    ASSERT_TRUE(result);
    EXPECT_FALSE(dialogSeen);
    EXPECT_TRUE(fs::is_regular_file(result->Path));
    EXPECT_TRUE(fs::is_regular_file(result->Path + ".sha256"));
}

TEST_F(BundleProgressTest, CancelInTheDialogStopsTheBundleAndLeavesNothing)
{
    // Enough to read that the dialog comes up and Cancel is pressed meanwhile.
    std::string big;
    for (int line = 0; big.size() < 60u * 1024 * 1024; ++line)
        big += "line " + std::to_string(line) + " Password=x https://u:p@host/\n";
    request.ReportXml = big;
    request.Redaction.Secrets = {"6F9619FF-8B86-D011-B42D-00C04FC964FF"};
    std::string item, file;
    bool modal = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "dlgBundleProgress")
            return;
        item = dialog->findChild<QLabel*>("lblBundleItem")->text().toStdString();
        file = dialog->findChild<QLabel*>("lblBundleFile")->text().toStdString();
        if (file.empty())
            return; // the first item's progress has not been shown yet
        modal = dialog->isModal();
        dialog->findChild<QPushButton*>("btnBundleCancel")->click();
        press.stop();
    });
    press.start(20);
    const auto result = gui::WriteBundleWithProgress(nullptr, request, std::chrono::milliseconds(0));
    EXPECT_FALSE(result);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(item.ends_with(" of 6")) << item; // two reports, three store texts, the queue index
    EXPECT_FALSE(file.empty());
    EXPECT_EQ(Written(), std::vector<std::string>{});
}

} // namespace
} // namespace k4
