#pragma once
#include "platform/DateTime.h"

namespace k4 {

// The formats of the user's locale, in Delphi notation (see UserFormatSettings):
// on Windows the user's regional settings.
FormatSettings LocaleFormatSettings();

// FormatSettingsFromStrftime for Windows' short date and time pictures
// (LOCALE_SSHORTDATE, LOCALE_STIMEFORMAT: "dd/MM/yyyy", "h:mm:ss tt").
FormatSettings FormatSettingsFromWindows(std::string_view shortDate, std::string_view timeFormat);

} // namespace k4
