// MoveOldProfile: copy the old profile's keys once, then remove the old file.
#include "ProfileMove.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

ProfileMove MoveOldProfile()
{
    ProfileMove result;
    QSettings current;
    QString oldFile;
    {
        const QSettings old(QSettings::NativeFormat, QSettings::UserScope, kOldProfileOrganisation,
                            QCoreApplication::applicationName());
        oldFile = old.fileName();
        if (oldFile == current.fileName() || !QFileInfo::exists(oldFile))
            return result;
        // Keys in the current profile mean it is in use: the old values would only bring back stale ones.
        if (!current.allKeys().isEmpty())
            return result;
        if (old.status() != QSettings::NoError) {
            result.error = QStringLiteral("cannot read %1").arg(oldFile);
            return result;
        }
        for (const QString& key : old.allKeys())
            current.setValue(key, old.value(key));
    }
    current.sync();
    if (current.status() != QSettings::NoError) {
        result.error = QStringLiteral("cannot write %1").arg(current.fileName());
        return result; // the old file stays, so the next start tries again
    }
    result.moved = true;
    // Removed rather than kept: the folder's name is a leftover of a generated template, and a kept file
    // would come back whenever the new profile is emptied, undoing the user's fresh start.
    if (!QFile::remove(oldFile)) {
        result.error = QStringLiteral("cannot remove %1").arg(oldFile);
        return result;
    }
    QDir().rmdir(QFileInfo(oldFile).absolutePath()); // only when empty; other programs may share it
    return result;
}
