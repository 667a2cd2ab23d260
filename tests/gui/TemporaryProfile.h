// The window tests' settings live in a temporary folder: never the user's own profile, and never one that
// two test processes run side by side by ctest share.
#pragma once

#include "KestruneApp.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

// Points the profile at dir and empties it; the program's own organisation and application names stay.
inline void UseTemporaryProfile(const QTemporaryDir& dir)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    CKestruneApp::SetProfileNames();
    QSettings().clear();
}
