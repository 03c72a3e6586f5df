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

// The report's text: the class as its title line, an empty line, the message.
std::string ErrorReportText(const std::exception& e);

void RunGuarded(const QObject* sender, IPrompt& prompt, const std::function<void()>& handler);

} // namespace k4::gui
