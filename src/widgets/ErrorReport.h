#pragma once
// The one guard around every handler the user triggers: an error that escapes
// the handler is logged and shown to the user as the error report, with the
// error's class and message, and the program goes on.
#include "framework/Prompt.h"

#include <exception>
#include <functional>
#include <string>

class QObject;

namespace k4::gui {

// The report's text: the message, an empty line, the error's class.
std::string ErrorReportText(const std::exception& e);

// Whether the handler may take more than a moment: the busy cursor shows
// while it runs (and is gone before any error report).
enum class Duration { Moment, Long };

// True when the handler ended without an error.
bool RunGuarded(const QObject* sender, IPrompt& prompt, const std::function<void()>& handler,
                Duration duration = Duration::Moment);

} // namespace k4::gui
