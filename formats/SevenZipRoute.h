// SevenZipRoute: what the libarchive reader hands over to the 7-Zip program (SevenZipTool.h): a 7z or RAR
// whose headers are encrypted, and encrypted entries, asked for by the name 7-Zip lists them by.
#pragma once

#include <string>

struct archive;

namespace SevenZipRoute {

// After libarchive stopped at the first header: the archive is a 7z or RAR whose very headers are encrypted,
// which only the password (through 7-Zip) lists.
bool HeadersEncrypted(struct archive* a);

// The name 7-Zip lists an entry by: the archive's own (stored) when it is UTF-8, else the name shown.
std::string ListedName(const std::string& stored, const std::string& shown);

} // namespace SevenZipRoute
