// The one-time move of the settings from the folder earlier builds wrote them to into ~/.config/Kestrune.
#pragma once

#include <QString>

// The organisation name earlier builds stored the settings under.
inline constexpr const char* kOldProfileOrganisation = "Local AppWizard-Generated Applications";

struct ProfileMove {
    bool moved = false; // the old values were copied into the current profile
    QString error;      // why the move or the removal of the old file failed; empty when all went well
};

// Copies every key of the old profile into the current one (QCoreApplication's organisation and application
// names) when the current one holds no key yet, then removes the old file. Sections and keys keep their names;
// values already in the current profile are never overwritten.
ProfileMove MoveOldProfile();
