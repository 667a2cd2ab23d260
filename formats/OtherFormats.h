// Installs the readers of other formats than ZIP (libarchive, and 7zz for encrypted 7z and RAR) as the
// engine's (OtherFormat.h). Called once at start by the window, kestrune-cli and the tests that read them.
#pragma once

void UseOtherFormats();
