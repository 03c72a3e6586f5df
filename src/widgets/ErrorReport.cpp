#include "widgets/ErrorReport.h"

#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"

#include <QApplication>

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
    return std::string(e.what()) + "\r\n\r\n" + ExceptionClassName(e);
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
