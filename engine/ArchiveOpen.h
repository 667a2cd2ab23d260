// OpenCommitted: opening an existing archive beside other Kestrune processes. A journal that a killed
// writer left is resolved first (ArchiveLock.h tells a dead writer from a live one); a live writer's work
// is never touched: the directory read is the last committed one, from the write journal's saved tail
// when the writer has overwritten it in the archive.
#pragma once

#include "ReadAt.h"
#include "ZipRecords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class ArchiveFile;

using DirectoryLoader = std::function<CentralDirectory(const ReadAtFn& read, uint64_t size)>;

// Opens path with flags (O_RDONLY or O_RDWR) into file and returns its committed directory. Raises as
// the open and the loader do, CZipException badZipFile for anything but a regular file, and archiveChanged
// when another program keeps changing the archive so that no committed state can be read. journalNotice
// gets one line when a journal beside the archive was not carried out (JournalFile.h says which are), and
// the archive was read as it stands; it is empty otherwise.
CentralDirectory OpenCommitted(ArchiveFile& file, const std::string& path, int flags, const DirectoryLoader& load,
                               std::string& journalNotice);
