// The foreground upload in the window: a modal dialog shows the file, the
// target and the bytes sent while the counted wait runs; the questions and
// messages are the prompt's, as without a window.
#include "upload/gui/UploadProgressDialog.h"

#include "ScriptedService.h"
#include "ServiceProcess.h"
#include "TestDoubles.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace k4 {
namespace {

// Records what the dialog shows at every update, before passing it on.
class WatchedDialog : public IUploadProgress {
public:
    // Wraps a real dialog. Each update goes to the dialog first and is recorded after, so a
    // snapshot holds what that update left on screen.
    explicit WatchedDialog(gui::UploadProgressDialog& dialog) : dialog_(dialog) {}
    void UploadStarted(const std::string& fileName, const std::string& targetURL, int64_t file, int64_t total) override
    {
        dialog_.UploadStarted(fileName, targetURL, file, total);
        Record();
    }
    // Pause and UploadStopped only forward; no snapshot is taken for them.
    bool Pause(std::chrono::milliseconds interval) override { return dialog_.Pause(interval); }
    void UploadProgress(int64_t sent, int64_t total) override
    {
        dialog_.UploadProgress(sent, total);
        Record();
    }
    void UploadStopped() override { dialog_.UploadStopped(); }

    // One snapshot: whether the dialog was visible and modal, the four label texts, and the
    // progress bar's value, which is compared only as rising.
    struct View {
        bool modal;
        std::string file, target, size, bytes;
        int permille;
    };
    std::vector<View> Shown;

private:
    void Record()
    {
        Shown.push_back({dialog_.isVisible() && dialog_.isModal(), Text("lblUploadFile"), Text("lblUploadTarget"),
                         Text("lblUploadSize"), Text("lblUploadBytes"),
                         dialog_.findChild<QProgressBar*>("pbUpload")->value()});
    }
    std::string Text(const char* name) const { return dialog_.findChild<QLabel*>(name)->text().toStdString(); }
    gui::UploadProgressDialog& dialog_;
};

TEST(UploadProgressTest, TheDialogShowsTheBytesSentWhileTheUploadRuns)
{
    test::ClientInstallation install;
    const std::string source = install.Source("report.pdf", 1000);
    test::ServiceScript script;
    // Each block takes a while, so that the window has updates to show.
    const auto slow = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
    // Three blocks, each sleeping 150 ms, so the upload lasts long enough for several updates.
    script.blocks = {{1, nullptr, slow}, {1, nullptr, slow}, {1, nullptr, slow}};
    gui::UploadProgressDialog dialog(nullptr);
    WatchedDialog watched(dialog);
    test::ScriptedPrompt prompt;
    {
        // The inner scope destroys the upload before the checks below run.
        ForegroundUpload upload(prompt, script.Factory(), &watched);
        EXPECT_EQ(upload.UploadFileAndWait({"P123", source, "Friendly.pdf", "target", "http://service.invalid/"}),
                  UploadOutcome::Completed);
    }
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_GE(watched.Shown.size(), 2u);
    // 1000 + 112 + 17 = 1129, the byte count the labels must show as sealed.
    const std::size_t total = 1000 + 112 + 17; // the sealed copy: its head and one chunk's tag
    for (const WatchedDialog::View& view : watched.Shown) {
        EXPECT_TRUE(view.modal);
        EXPECT_EQ(view.file, "report.pdf");
        EXPECT_EQ(view.target, "http://service.invalid/");
        // Numbers are formatted with the current locale, so the expected text matches whatever
        // grouping that locale uses.
        EXPECT_EQ(view.size, QLocale().toString(1000).toStdString() + " bytes (" +
                                 QLocale().toString(static_cast<qlonglong>(total)).toStdString() + " bytes sealed)");
        EXPECT_NE(view.bytes.find(" of " + QLocale().toString(static_cast<qlonglong>(total)).toStdString() + " bytes"),
                  std::string::npos)
            << view.bytes;
    }
    // rfind at position 0 tests a prefix: the first snapshot starts at 0 bytes.
    EXPECT_EQ(watched.Shown.front().bytes.rfind("0 of", 0), 0u);
    // The bar's value rises from the first update to the last.
    EXPECT_GT(watched.Shown.back().permille, watched.Shown.front().permille);
    EXPECT_TRUE(prompt.Questions.empty());
    ASSERT_EQ(prompt.Informs.size(), 1u);
    // The single message starts with the completion line.
    EXPECT_EQ(prompt.Informs[0].rfind("File upload completed\r\n", 0), 0u);
}

// Cancel, Escape and closing the dialog all stop the upload; the dialog stays
// until the upload has ended, and the user is told.
TEST(UploadProgressTest, CancelEscapeAndClosingStopTheUploadAndTheDialogStaysUntilItEnds)
{
    // Each way of stopping runs against a fresh installation, script, dialog and prompt.
    const std::vector<std::pair<const char*, std::function<void(gui::UploadProgressDialog&)>>> ways = {
        {"Cancel",
         [](gui::UploadProgressDialog& d) {
             QTest::mouseClick(d.findChild<QPushButton*>("btnUploadCancel"), Qt::LeftButton);
         }},
        {"Escape", [](gui::UploadProgressDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close", [](gui::UploadProgressDialog& d) { d.close(); }},
    };
    for (const auto& [way, stop] : ways) {
        test::ClientInstallation install;
        const std::string source = install.Source("report.pdf", 1000);
        // The only block waits on this gate, so the upload is still running whenever the stop
        // arrives.
        std::promise<void> gate;
        std::shared_future<void> released = gate.get_future().share();
        test::ServiceScript script;
        script.blocks = {{1, nullptr, [released] { released.wait(); }}};
        gui::UploadProgressDialog dialog(nullptr);
        test::ScriptedPrompt prompt;
        bool shownAfterStop = false;
        // Fires 300 ms in, from the event loop that keeps turning while UploadFileAndWait waits.
        // stop is copied in because a C++17 lambda cannot capture a structured binding.
        QTimer::singleShot(300, &dialog, [&, stop = stop] {
            stop(dialog);
            // Read straight after stopping: the dialog must still be up while the blocked upload
            // has not ended.
            shownAfterStop = dialog.isVisible();
        });
        {
            ForegroundUpload upload(prompt, script.Factory(), &dialog);
            EXPECT_EQ(upload.UploadFileAndWait({"P123", source, "Friendly.pdf", "target", "http://service.invalid/"}),
                      UploadOutcome::Cancelled)
                << way;
            // Released only after the wait has returned Cancelled; until then the scripted block
            // cannot finish.
            gate.set_value();
        }
        EXPECT_TRUE(shownAfterStop) << way;
        EXPECT_FALSE(dialog.isVisible()) << way;
        EXPECT_TRUE(prompt.Questions.empty()) << way;
        ASSERT_EQ(prompt.Informs.size(), 1u) << way;
        EXPECT_EQ(prompt.Informs[0].rfind("File upload cancelled after ", 0), 0u) << prompt.Informs[0];
        // Nothing of the cancelled upload stays in the queue folder.
        EXPECT_TRUE(std::filesystem::is_empty(install.QueueFolder())) << way;
    }
}

} // namespace
} // namespace k4
