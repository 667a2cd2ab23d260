// The counts and field texts of the Properties dialog, computed from the engine's entries.
#pragma once

#include "EntryInfo.h"

#include <cstdint>
#include <string>
#include <vector>

class CZipEngine;

// Files and folders among a set of entries, and their summed sizes.
struct CPropertiesCounts {
    int files = 0;
    int folders = 0;
    int encrypted = 0; // files among them that are encrypted
    uint64_t compressed = 0;
    uint64_t uncompressed = 0;
    // False once an entry without a ZIP record (another format) is counted: compressed is no sum then.
    bool compressedKnown = true;

    // Counts one entry: a folder entry as a folder, anything else as a file with its sizes.
    void Add(const EntryInfo& info);
    // Counts every listed entry the engine can read.
    void AddIndexes(const CZipEngine& engine, const std::vector<uint32_t>& indexes);
};

// "%d Files, %d Folders".
std::string ContainsText(const CPropertiesCounts& counts);
// Whether the files are encrypted: "No", "Yes" (every one), or "2 of 5 Files".
std::string EncryptedText(const CPropertiesCounts& counts);
// compressed x 100 / uncompressed as "%.2f%%"; 0.00% for an empty file.
std::string RatioText(uint64_t compressed, uint64_t uncompressed);
// "%#lx": 0 alone, else 0x and lower-case digits.
std::string CrcText(uint32_t crc);
// The contents list's attributes text (EntryAttributesText) and, for an entry carrying a Unix mode, its
// octal permission bits: "-rw-r--r-- (0644)", or "-a--" for an entry made on DOS or Windows.
std::string ExternalAttributesText(const EntryInfo& info);
