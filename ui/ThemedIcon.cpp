// ThemedIcon: the theme's icon when it has one of that exact name and size, else the program's own.
#include "ThemedIcon.h"

QIcon ThemedIcon(const char* themeName, const QIcon& own, int side)
{
    // hasThemeIcon, not fromTheme's null check: fromTheme cuts "document-new" back to "document" when the
    // theme lacks the name, and a generic page would stand for a specific command.
    if (!themeName || !QIcon::hasThemeIcon(QString::fromLatin1(themeName)))
        return own;
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName));
    // A 16-pixel picture in a 32-pixel button would stand out among the program's own.
    if (icon.actualSize(QSize(side, side)).width() < side)
        return own;
    return icon;
}

QIcon ThemedIcon(const char* themeName, const QString& ownFile, int side)
{
    return ThemedIcon(themeName, QIcon(ownFile), side);
}
