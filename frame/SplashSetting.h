// Whether the splash shows at start-up: the user's choice from the View menu, kept in the settings.
#pragma once

#include <QString>

// True unless the user turned the splash off (section "Settings", key "Splash").
bool SplashWanted();
// Stores the choice; returns an error text when the settings file could not be written, else "".
QString SetSplashWanted(bool wanted);
