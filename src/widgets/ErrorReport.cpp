#include "widgets/ErrorReport.h"

#include "framework/QTXExceptions.h"
#include "framework/QTXLogging.h"

namespace k4::gui {

std::string ErrorReportText(const std::exception& e)
{
    return ExceptionClassName(e) + "\r\n\r\n" + e.what();
}

void RunGuarded(const QObject* sender, IPrompt& prompt, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        try {
            HandleException(sender, &e, LogLevel::Error);
        } catch (const std::exception&) {
            // A log that cannot be written must not hide the error from the user.
        }
        prompt.Inform(ErrorReportText(e));
    }
}

} // namespace k4::gui
