// The window's answer to an archive that lists only with its password (a 7z with encrypted names): the
// password dialog the entries' passwords are asked with. Installed once at start, before any archive opens.
#pragma once

void AskArchivePasswordsWithDialog();
