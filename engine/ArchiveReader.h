// ArchiveReader: opening an archive (a new empty one, or an existing one's committed directory with its
// names decoded as chosen) and the entry information made from its records.
#pragma once

#include "EntryInfo.h"
#include "ZipRecords.h"

#include <functional>
#include <memory>
#include <string>

class NameCharset;
struct OpenArchive;

class ArchiveReader {
public:
    using NameCharsetChooser = std::function<std::shared_ptr<const NameCharset>(const std::string& path)>;

    // The chunks the end records are looked for in (bytes; raised to at least 1024).
    void SetSearchBufferSize(int bytes);
    // The character set, by iconv's name, for stored names without a UTF-8 mark; "" for the automatic
    // decoding. False, and nothing changed, when the name is not known.
    bool SetNameEncoding(const std::string& name);
    // Asked at every open with the path; its answer (null: automatic) wins over the set character set.
    void SetNameCharsetChooser(NameCharsetChooser chooser) { m_charsetChooser = std::move(chooser); }

    // create: a new file that is a valid empty archive from its first moment (removed again when that
    // fails). Otherwise the existing archive, read-only or for writing; a journal a killed writer left is
    // resolved first (ArchiveOpen.h). Raises as the engine's Open says.
    std::unique_ptr<OpenArchive> Open(const std::string& path, bool create, bool readOnly) const;
    // Reads the directory the file holds now into archive, names decoded as at its open, and puts the
    // next write after it (once a write was undone).
    void Reload(OpenArchive& archive) const;

private:
    int m_searchBufferSize = 65536;
    std::shared_ptr<const NameCharset> m_nameCharset;
    NameCharsetChooser m_charsetChooser;
};

// The entry information of a record. Filled into the caller's strings, so a loop over every entry reuses
// their storage.
void FillEntryInfo(const CentralRecord& r, EntryInfo& info);
EntryInfo EntryInfoOf(const CentralRecord& r);
