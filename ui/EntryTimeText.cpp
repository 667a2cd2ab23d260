// EntryTimeText: strftime in a C locale of its own, whatever the program's locale is.
#include "EntryTimeText.h"

#include <locale.h>

QString EntryTimeText(std::time_t time)
{
    // Month names and the time form must not follow the user's locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    std::tm local{};
    if (!localtime_r(&time, &local))
        return {};
    char text[64];
    const size_t n = strftime_l(text, sizeof text, "%d %b %Y, %X", &local, cLocale);
    return QString::fromLatin1(text, static_cast<qsizetype>(n));
}
