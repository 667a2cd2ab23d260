// The attributes of an entry as the contents list and Properties show them.
#pragma once

#include "EntryInfo.h"

#include <string>

// An entry that carries a Unix mode (made on Unix or macOS): its type and permissions as ls shows them,
// e.g. "-rw-r--r--" or "drwxr-xr-x". Any other entry: the DOS attribute letters "r" read-only, "a" archive,
// "h" hidden, "s" system in that order, "-" where unset, e.g. "-a--".
std::string EntryAttributesText(const EntryInfo& info);
