#pragma once
// The one guard around every handler the user triggers: an error that escapes
// the handler is logged and shown to the user as the error report, with the
// error's message, what to do, and its class, and the program goes on.
#include "framework/Prompt.h"

#include <exception>
#include <functional>
#include <string>

class QObject;

namespace k4::gui {

// The report's text: what happened (the message), what to do in plain words,
// and a details line with the error's class, which support desks search for.
std::string ErrorReportText(const std::exception& e);

// Whether the handler may take more than a moment: the busy cursor shows
// while it runs (and is gone before any error report).
enum class Duration { Moment, Long };

// True when the handler ended without an error. While a WindowWait lives no
// handler starts (false, with the system's beep).
bool RunGuarded(const QObject* sender, IPrompt& prompt, const std::function<void()>& handler,
                Duration duration = Duration::Moment);

// The window waits for something the user watches in a modal dialog (a
// foreground upload): the dialog's own loop still delivers events, and no
// second action of the window may start inside the first.
class WindowWait {
public:
    WindowWait();
    ~WindowWait();
    WindowWait(const WindowWait&) = delete;
    WindowWait& operator=(const WindowWait&) = delete;
};

} // namespace k4::gui
