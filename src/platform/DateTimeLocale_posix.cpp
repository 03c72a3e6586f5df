/*
 * Reads the date and time pictures of the environment's LC_TIME locale through a private locale
 * object, falling back to the C locale, and converts them with FormatSettingsFromStrftime.
 */
#include "platform/DateTimeLocale.h"

#include <langinfo.h>
#include <locale.h> // NOLINT(modernize-deprecated-headers): newlocale is POSIX, not C++

namespace k4 {

FormatSettings LocaleFormatSettings()
{
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale)
        locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    if (!locale)
        return FormatSettingsFromStrftime("", "");
    // Copied into strings before freelocale, since the texts nl_langinfo_l returns belong to that
    // locale.
    const std::string date = nl_langinfo_l(D_FMT, locale);
    const std::string time = nl_langinfo_l(T_FMT, locale);
    freelocale(locale);
    return FormatSettingsFromStrftime(date, time);
}

} // namespace k4
