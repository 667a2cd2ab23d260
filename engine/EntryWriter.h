// EntryWriter: one new entry's record, local header and data, written where the archive ends: a folder,
// a symbolic link's target, or a file's data compressed (in memory or streamed) and encrypted as asked.
#pragma once

#include "ZipRecords.h"

#include <cstdint>
#include <string>

class AddAhead;
class ArchiveFile;
class ProgressCallback;
struct stat;

struct NewEntryOptions {
    int level = 6;                         // 0 stores; 1-9 and CZipEngine::kLevelUltra compress
    const std::string* password = nullptr; // empty or null: not encrypted
    bool aes = false;                      // with a password: WinZip AES-256 (AE-2), else the traditional way
    AddAhead* prepared = nullptr;          // where files compressed ahead wait, or null
    ProgressCallback* progress = nullptr;  // hears the bytes of a file read (cbAdd), or null
};

// The record of a new entry named name (a folder's ending in '/') for the item st describes, its local
// header to be written at offset.
CentralRecord NewEntryRecord(const std::string& name, const struct stat& st, uint64_t offset);
// Writes the entry r describes for the item at path (a folder, a symbolic link or a regular file, as st
// says) at r's local header offset, and completes r (method, sizes, CRC, flags). Returns the offset past
// what it wrote. Raises on a read or write failure, and 105 or 106 when progress asks to stop.
uint64_t WriteNewEntry(ArchiveFile& file, CentralRecord& r, const std::string& path, const struct stat& st,
                       const NewEntryOptions& options);
