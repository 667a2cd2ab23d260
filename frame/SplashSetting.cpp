// The splash choice as one boolean value of the program's settings.
#include "SplashSetting.h"

#include <QSettings>

namespace {

const char* const kSplashKey = "Settings/Splash";

} // namespace

bool SplashWanted()
{
    return QSettings().value(kSplashKey, true).toBool();
}

QString SetSplashWanted(bool wanted)
{
    QSettings settings;
    settings.setValue(kSplashKey, wanted);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("Cannot store the setting in %1.").arg(settings.fileName());
    return {};
}
