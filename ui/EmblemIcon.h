// EmblemIcon: an icon with a small second picture (an emblem) drawn over its lower right corner.
#pragma once

#include <QIcon>

// Drawn at whatever size and scale the icon is asked for, so the emblem stays sharp in every layout.
QIcon EmblemIcon(const QIcon& base, const QIcon& emblem);
