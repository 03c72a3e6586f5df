// The error report: the guard around every handler a user triggers.
#include "GuiTestSupport.h"

#include "widgets/ErrorReport.h"
#include "framework/QTXLogging.h"
#include "platform/Exceptions.h"

#include "widgets/MessageBoxPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

#include <stdexcept>

namespace k4::test {
namespace {

// Each throwing handler leaves one message in the scripted prompt, and the one that returns adds
// none, so exactly two texts are expected, in call order. Both must appear even though the log
// file cannot be opened.
TEST(ErrorReportTest, ShowsTheErrorsClassAndMessageEvenWhenTheLogCannotBeWritten)
{
    TempDir dir;
    // The folder in this path does not exist, so every write to the support log fails.
    SetTextLogPath(dir.Str() + "/no such folder/K4Support.log");
    ScriptedPrompt prompt;
    QObject sender;
    gui::RunGuarded(&sender, prompt, [] { throw EInOutError("Disk full"); });
    // The expected text for this exception names "Exception" as its class, because it is not one
    // of the program's own exception types.
    gui::RunGuarded(&sender, prompt, [] { throw std::runtime_error("not one of ours"); });
    gui::RunGuarded(&sender, prompt, [] {});
    // Clears the log path before the temporary folder goes out of scope.
    SetTextLogPath("");
    // what happened, what to do, and the class on a details line of its own
    EXPECT_EQ(prompt.Informs,
              (std::vector<std::string>{"Disk full\r\n\r\nThe system refused a file operation. Check that you may "
                                        "write there and that the disk has room.\r\n\r\nDetails: EInOutError",
                                        "not one of ours\r\n\r\nTry again. If it happens again, give support the "
                                        "details line below.\r\n\r\nDetails: Exception"}));
}

// What the user sees: a critical message that leads with the error, and no
// busy cursor left over it.
TEST(ErrorReportTest, TheDialogIsCriticalAndTheBusyCursorIsGone)
{
    TempDir dir;
    SetTextLogPath(dir.Str() + "/K4Support.log");
    gui::MessageBoxPrompt prompt;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    bool busyDuringDialog = true;
    // A zero-delay timer fires only once the message box's modal loop runs events. It inspects the
    // box, then accepts it so that RunGuarded can return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        text = box->text();
        // The test expects false here: the wait cursor must be restored before the error is shown.
        busyDuringDialog = QApplication::overrideCursor() != nullptr;
        box->accept();
    });
    // Left empty if the handler never ran, and then the WaitCursor check below fails.
    std::optional<Qt::CursorShape> busyDuringRun;
    QObject sender;
    // RunGuarded is expected to return false when the handler threw.
    EXPECT_FALSE(gui::RunGuarded(
        &sender, prompt,
        [&] {
            // With Duration::Long the handler is expected to run under an override wait cursor.
            busyDuringRun = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
            throw EInOutError("Disk full");
        },
        gui::Duration::Long));
    EXPECT_EQ(busyDuringRun, Qt::WaitCursor);
    EXPECT_EQ(icon, QMessageBox::Critical);
    // The scripted prompt above receives "\r\n" breaks, but the real message box's text is
    // expected with "\n".
    EXPECT_TRUE(text.startsWith("Disk full\n\nThe system refused")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n\nDetails: EInOutError")) << text.toStdString();
    EXPECT_FALSE(busyDuringDialog);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    SetTextLogPath("");
}

} // namespace
} // namespace k4::test
