// Finding the end records and reading the central directory of an archive file.
#pragma once

#include "ReadAt.h"
#include "ZipRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Where the end records of the directory read lie in the file (absolute positions).
struct EndRecordPlaces {
    uint64_t endRecord = 0;    // the end-of-central-directory record
    bool zip64 = false;        // a ZIP64 end record (and its locator) gave the directory's values
    uint64_t zip64End = 0;     // when zip64
    uint64_t zip64Locator = 0; // when zip64
};

// Finds the end-of-central-directory record (searching backwards in chunks of searchBuffer bytes,
// skipping decoy records whose comment length does not reach the end or whose directory does not
// hold), the ZIP64 end records, and reads every central record. When no end record's directory holds as
// stated (a wrong count or size), the records are walked from the directory's start up to the end records,
// and failing that the entries are taken from their local headers (LocalHeaderWalk.h); the directory's
// warnings then say what was wrong. Raises CZipException 116 when no end record is found, 101 when nothing
// can be read (multi-disk archives included). places, when given, gets where the chosen end records are.
CentralDirectory ReadCentralDirectory(const ReadAtFn& readAt, uint64_t fileSize, size_t searchBuffer,
                                      const std::string& pathForErrors, EndRecordPlaces* places = nullptr);

// Decodes a stored name into UTF-8 with '/' separators: UTF-8 when flagged (bit 11) or valid UTF-8,
// else code page 437. Backslashes become '/' for names made on non-Unix hosts.
std::string DecodeEntryName(std::string_view raw, uint16_t flags, uint8_t host);
// The same into out, whose room is kept: the directory's parse decodes every name through one string.
void DecodeEntryName(std::string_view raw, uint16_t flags, uint8_t host, std::string& out);

// Decodes again, with the chosen character set, the names that carry no mark of UTF-8 (flag bit 11, a Unicode
// path field). A name that is not text of that set keeps its automatic decoding.
class NameCharset;
void DecodeNamesWith(CentralDirectory& cd, const NameCharset& charset);
