// ThemedIcon: an icon of the desktop's icon theme where the theme has it, the program's own art otherwise.
#pragma once

#include <QIcon>
#include <QString>

// themeName is a freedesktop icon name ("document-open"); null or unknown to the theme gives `own`.
QIcon ThemedIcon(const char* themeName, const QIcon& own);
QIcon ThemedIcon(const char* themeName, const QString& ownFile);
