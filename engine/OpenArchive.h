// The open archive as the engine keeps it: the file, its central directory and the write position.
#pragma once

#include "ArchiveFile.h"
#include "NameIndex.h"
#include "ZipRecords.h"

#include <cstdint>
#include <string>
#include <vector>

struct OpenArchive {
    ArchiveFile file;
    bool readOnly = false;
    CentralDirectory cd;
    uint64_t appendOffset = 0; // where the next entry, then the central directory, is written
    bool dirty = false;        // the central directory on disk is out of date
    bool journalActive = false; // the old tail is saved; the archive's tail may be overwritten
    bool entryOpen = false;    // an AddFile is writing an entry
    bool writeLocked = false;  // this engine holds the archive's exclusive lock (ArchiveLock.h)
    // Records an add replaced: out of the directory already, their data still in the file until the
    // directory without them is written and the space they held is closed up.
    std::vector<CentralRecord> replaced;
    NameIndex names; // built for adds only
    std::string journalNotice; // a journal beside the archive was not carried out (the archive is read-only)
};

// Takes the archive for a write: the exclusive lock (waiting a moment for other opens), then the check that
// nobody changed the file since this engine last read or wrote it. Raises CZipException archiveChanged.
void HoldForWrite(OpenArchive& s);
// Why the archive open read-only cannot be changed, for readOnlyArchive's detail ("" when no reason is known).
std::string ReadOnlyDetail(const OpenArchive& s);
// Lets the lock go once this engine has no journal open.
void ReleaseAfterWrite(OpenArchive& s);
