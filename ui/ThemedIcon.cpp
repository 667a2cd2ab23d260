// ThemedIcon: the theme's icon when it has one of that exact name, else the program's own.
#include "ThemedIcon.h"

QIcon ThemedIcon(const char* themeName, const QIcon& own)
{
    // hasThemeIcon, not fromTheme's null check: fromTheme cuts "document-new" back to "document" when the
    // theme lacks the name, and a generic page would stand for a specific command.
    if (themeName && QIcon::hasThemeIcon(QString::fromLatin1(themeName)))
        return QIcon::fromTheme(QString::fromLatin1(themeName));
    return own;
}

QIcon ThemedIcon(const char* themeName, const QString& ownFile)
{
    return ThemedIcon(themeName, QIcon(ownFile));
}
