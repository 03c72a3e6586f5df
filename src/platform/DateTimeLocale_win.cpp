/*
 * Fetches the user's short date and time pictures from Windows and hands them to
 * FormatSettingsFromWindows.
 */
#include "platform/DateTimeLocale.h"

#include "platform/Win32_win.h"

namespace k4 {

namespace {

std::string LocaleText(LCTYPE type)
{
    wchar_t text[LOCALE_NAME_MAX_LENGTH * 4] = {};
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, static_cast<int>(std::size(text)));
    // The returned length counts the terminating null, so a length of 1 means empty text and 0
    // means failure; both give an empty string.
    return length > 1 ? platform::Narrow(std::wstring_view(text, static_cast<std::size_t>(length - 1))) : std::string();
}

} // namespace

FormatSettings LocaleFormatSettings()
{
    return FormatSettingsFromWindows(LocaleText(LOCALE_SSHORTDATE), LocaleText(LOCALE_STIMEFORMAT));
}

} // namespace k4
