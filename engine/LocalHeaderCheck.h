// Whether an entry's local header agrees with its central record (what `test` checks besides the data).
#pragma once

#include "ZipRecords.h"

#include <string>

class ReadWindow;

// What the local header of r says otherwise than r: its name (the Unicode path fields' names when both
// headers have one, not compared when only one has), method, CRC or sizes (the last two only when the local
// header does not defer them to a data descriptor). Empty when they agree. Extraction trusts the central
// record either way; a disagreement means one of the two was damaged or forged.
std::string LocalHeaderDisagreement(ReadWindow& in, const CentralRecord& r);
