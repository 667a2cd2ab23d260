// OpenArchive: the open archive as the engine's pieces share it: the file, its central directory and where
// the next write goes. The reader makes it, the writer and the compactor change it, the extractor reads it.
#pragma once

#include "ArchiveFile.h"
#include "NameIndex.h"
#include "ZipRecords.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ErrorDetail;

class NameCharset;

struct OpenArchive {
    std::string path; // as the caller named it: errors name it, and a rewrite replaces the file it leads to
    ArchiveFile file;
    bool readOnly = false;
    CentralDirectory directory;
    // What stored names without a UTF-8 mark were decoded with (null: UTF-8 when valid, else code page 437).
    std::shared_ptr<const NameCharset> nameCharset;
    uint64_t appendOffset = 0;     // where the next entry, then the central directory, is written
    bool directoryChanged = false; // the central directory on disk is out of date
    bool journalActive = false;    // the old tail is saved; the archive's tail may be overwritten
    bool addingEntry = false;      // an add is writing an entry
    bool writeLocked = false;      // this engine holds the archive's exclusive lock (ArchiveLock.h)
    // A change was committed but could not be finished here: the engine closes the archive, and its next
    // open finishes the change from the journal.
    bool lost = false;
    // Records an add replaced: out of the directory already, their data still in the file until the
    // directory without them is written and the space they held is closed up.
    std::vector<CentralRecord> replaced;
    NameIndex nameIndex; // built for adds only
    std::string journalNotice; // a journal beside the archive was not carried out (the archive is read-only)
};

// Takes the archive for a write: the exclusive lock (waiting a moment for other opens), then the check that
// nobody changed the file since this engine last read or wrote it. Raises CZipException archiveChanged.
void HoldForWrite(OpenArchive& s);
// Why the archive open read-only cannot be changed, for readOnlyArchive's detail ("" when no reason is known).
ErrorDetail ReadOnlyDetail(const OpenArchive& s);
// Lets the lock go once this engine has no journal open.
void ReleaseAfterWrite(OpenArchive& s);
