// ThemedIcon: an icon of the desktop's icon theme where the theme has it, the program's own art otherwise.
#pragma once

#include <QIcon>
#include <QString>

// themeName is a freedesktop icon name ("document-open"); null, unknown to the theme, or drawn by the theme
// only smaller than side pixels (Qt never enlarges a theme's picture), gives `own`.
QIcon ThemedIcon(const char* themeName, const QIcon& own, int side = 16);
QIcon ThemedIcon(const char* themeName, const QString& ownFile, int side = 16);
