#include "widgets/ErrorReport.h"

#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"

#include <QApplication>

#include <map>

namespace k4::gui {

namespace {

// The busy cursor for a scope, also when it ends by an exception.
class BusyCursor {
public:
    explicit BusyCursor(bool on) : on_(on)
    {
        if (on_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (on_)
            QApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool on_;
};

int windowWaits = 0; // the GUI thread's only

// What to do about an error of the class, in plain words.
std::string ErrorAdvice(const std::string& className)
{
    static const std::map<std::string, std::string, std::less<>> advice{
        {"EFOpenError", "A file could not be opened. Check that it is there and that you may read it."},
        {"EInOutError", "The system refused a file operation. Check that you may write there and that the disk "
                        "has room."},
        {"EIniFileException", "A settings file could not be written. Check that you may write to its folder."},
        {"EConvertError", "A value could not be read. Correct it where it is set, then try again."},
        {"EOleSysError", "A component of the installation is missing. Repair or reinstall it."},
        {"EXmlParseError", "A document could not be read. Repair it, or restore it from a backup."},
        {"EROException", "The K4 service did not take the file. Check the network and the rule's address."},
        {"EROConnectError", "The K4 service could not be reached. Check the network and the rule's address."},
        {"EROInvalidStream", "The K4 service answered in a way the dashboard cannot read. Check the rule's address."},
        {"EK4SecurityError", "The file could not be sealed for its target. Check the target's key file."}};
    const auto found = advice.find(className);
    return found != advice.end() ? found->second
                                 : "Try again. If it happens again, give support the details line below.";
}

} // namespace

WindowWait::WindowWait()
{
    ++windowWaits;
}

WindowWait::~WindowWait()
{
    --windowWaits;
}

std::string ErrorReportText(const std::exception& e)
{
    const std::string className = ExceptionClassName(e);
    return std::string(e.what()) + "\r\n\r\n" + ErrorAdvice(className) + "\r\n\r\nDetails: " + className;
}

bool RunGuarded(const QObject* sender, IPrompt& prompt, const std::function<void()>& handler, Duration duration)
{
    if (windowWaits > 0) {
        QApplication::beep();
        return false;
    }
    try {
        const BusyCursor busy(duration == Duration::Long);
        handler();
        return true;
    } catch (const std::exception& e) {
        try {
            HandleException(sender, &e, LogLevel::Error);
        } catch (const std::exception&) {
            // A log that cannot be written must not hide the error from the user.
        }
        prompt.ReportError(ErrorReportText(e));
        return false;
    }
}

} // namespace k4::gui
