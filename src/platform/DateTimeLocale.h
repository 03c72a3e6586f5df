#pragma once
#include "platform/DateTime.h"

namespace k4 {

// The formats of the user's locale, in Delphi notation (see UserFormatSettings).
FormatSettings LocaleFormatSettings();

} // namespace k4
