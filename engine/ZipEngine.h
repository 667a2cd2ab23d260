// CZipEngine: one ZIP archive opened, created or changed; the engine every other layer goes through. An archive
// of another format (tar, 7z, RAR, ISO, ...) opens through it too, read-only, when a reader for other formats
// is installed (OtherFormat.h): its entries are listed, extracted and tested through the same calls.
#pragma once

#include "EngineSettings.h"
#include "EntryInfo.h"
#include "ProgressCallback.h"
#include "ZipCrypto.h"
#include "ZipException.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class NameCharset;
class OtherFormatArchive;
// The pieces the engine is a face for, each with one job; they share the open archive.
class ArchiveReader;  // opens an archive and hands out its entry information
class EntryExtractor; // extracts and tests entries
class ArchiveWriter;  // adds, deletes, writes comments, flushes, under the write journal
struct OpenArchive;   // the open archive: file, central directory, write position (OpenArchive.h)

// Operations keep the signatures the program was written against; parameters that are kept only for that
// and ignored say so.
class CZipEngine {
public:
    enum OpenMode { zipOpen = 0, zipOpenReadOnly = 1, zipCreate = 2 };
    enum CloseMode { afterNormal = 0, afterAbandon = 1, afterKeep = 2 };

    CZipEngine();
    ~CZipEngine();
    CZipEngine(const CZipEngine&) = delete;
    CZipEngine& operator=(const CZipEngine&) = delete;

    // Document-level open flag (the document's OpenZip/CloseZip policy keeps it on the engine).
    int m_openFlag = 0;

    // Only while closed. The search buffer is the size of the chunks the end records are looked for in
    // (raised to at least 1024); the write and data buffers are ignored (writes and reads size their own).
    void SetBufferSizes(int writeBuffer, int dataBuffer, int searchBuffer);

    // mode 0 read-write, 1 read-only, 2 create. Raises CFileException (missing file, access denied = 5),
    // CZipException 116 (no central directory) or 101 (malformed). Does nothing when already open.
    // A file that is not a ZIP but an archive of another format an installed reader knows (recognised by
    // its content) opens read-only in any mode but create; a file that begins as a ZIP never goes to them.
    // Opening for writing first rolls back an interrupted write (see WriteJournal.h). volumeSize is ignored:
    // an archive is always one file.
    void Open(const std::string& path, int mode = zipOpen, uint64_t volumeSize = 0);

    // Stored names without a UTF-8 mark are decoded with the character set of iconv's name ("CP866",
    // "SHIFT_JIS") from the next Open on; "" (the default) decodes them as UTF-8 when valid, else as code
    // page 437. False, and nothing changed, when the name is not known.
    bool SetNameEncoding(const std::string& name);
    // Asked at every Open with the archive's path: its answer (null: automatic) decodes that archive's names
    // instead of the set character set. A window keeps a choice per archive with it.
    using NameCharsetChooser = std::function<std::shared_ptr<const NameCharset>(const std::string& path)>;
    void SetNameCharsetChooser(NameCharsetChooser chooser);
    // Told how far an open of another format is while it lists (null: nothing told); its false cancels the open.
    void SetOpenProgress(std::function<bool(uint64_t done, uint64_t total)> progress)
    {
        m_openProgress = std::move(progress);
    }
    // Whether an open of another format keeps what its listing decompresses, for the reads to come (the
    // default); a caller that only lists turns it off and saves the writing.
    void SetKeepOtherFormatData(bool keep) { m_keepOtherData = keep; }
    // The character set the open archive's names were decoded with; "" for the automatic decoding.
    std::string GetNameEncoding() const;

    void SetIgnoreCrc(bool ignore);
    bool GetIgnoreCrc() const;
    // The sizes from which deflated entries are inflated in mapped buffers or streamed (InflateLimits.h);
    // lowered by tests to take those ways with small entries.
    void SetInflateLimits(const InflateLimits& limits) { m_settings.inflateLimits = limits; }

    // archive is ignored: the engine keeps no other thing that could be closed.
    bool IsClosed(bool archive = true) const;
    bool IsReadOnly() const;
    // "ZIP", or the other format the open archive is in ("tar (gzip)", "7-Zip"); "" while closed.
    std::string GetFormatName() const;
    // True while an archive of another format than ZIP is open (always read-only).
    bool IsOtherFormat() const { return m_other != nullptr; }
    const std::string& GetArchivePath() const { return m_archivePath; }

    // Writes the central directory now if it changed; the archive stays open.
    void Flush();
    // afterNormal/afterKeep write the central directory first; afterAbandon writes nothing.
    void Close(int afterError = afterNormal);

    uint32_t GetEntryCount() const;
    // What the open found wrong in the archive's end records while still reading its entries (empty when
    // they held); an archive changed by this engine has its records rewritten and none.
    std::vector<std::string> GetOpenWarnings() const;
    // One line when a journal found beside the archive was not carried out because it could not be shown
    // to be this archive's own (the archive is then read as it stands and open read-only); empty otherwise.
    std::string GetJournalNotice() const;
    // The one line that says an archive is damaged, naming what the open found wrong ("" when nothing was):
    // what every command, the self-extractor and the window tell the user.
    static std::string DamageLine(const std::vector<std::string>& warnings);
    // Archives made elsewhere may hold one file name more than once. Each later copy is listed here with
    // its number, in index order; the first copy keeps the plain name. A copy's number is the next one
    // (from 2) whose numbered name no entry, no folder of the archive and no other copy has.
    struct RepeatedName {
        uint32_t index;
        uint32_t number;
    };
    std::vector<RepeatedName> GetRepeatedNames() const;
    // The same numbering for any list of names (index: the position in it). Names ending in '/' are
    // folders: in use, never numbered; empty names take no part.
    static std::vector<RepeatedName> NumberRepeats(const std::vector<std::string_view>& names);
    // The name a numbered copy goes by: "docs/a (2).txt" for the second "docs/a.txt".
    static std::string NumberedName(const std::string& name, uint32_t number);
    bool GetEntryInfo(uint32_t index, EntryInfo& info) const;

    // Extracts one entry under destination (file, folder or symlink), replacing what is there. False when
    // the data failed its check. A name that cannot be written safely (a NUL byte in it, a link or file on
    // the way) raises CZipException 119 and nothing is written for it. bufferSize, here and in the other
    // reading calls, is ignored: the decoder reads in chunks of its own.
    bool ExtractEntry(uint32_t index, const std::string& destination, bool fullPath = true,
                      const char* newName = nullptr, size_t bufferSize = 65535);
    enum ExtractResult { extracted = 0, extractedBadData = 1, keptExisting = 2 };
    // As ExtractEntry, but whatever already has the target's name is kept and the entry skipped
    // (keptExisting), also when it appears while the entry is written; nothing is decoded for it then.
    ExtractResult ExtractEntryKeeping(uint32_t index, const std::string& destination, bool fullPath = true,
                                      const char* newName = nullptr, size_t bufferSize = 65535);
    // Where ExtractEntry would write an entry of that stored name.
    std::string GetExtractPath(const std::string& entryName, const std::string& destination, bool fullPath = true,
                               const char* newName = nullptr) const;
    // Whole entry into memory; stops with CZipException 122 past limit bytes. False on a failed check.
    // bufferSize is ignored, as for ExtractEntry.
    bool ExtractEntryToMemory(uint32_t index, std::vector<uint8_t>& out, size_t bufferSize = 65535,
                              uint64_t limit = UINT64_MAX);
    // Folder times and modes are set after their contents: extraction collects them, this applies them.
    void ApplyPendingFolderAttributes();

    // The strongest and slowest compression AddFile takes (libdeflate's level 12, large files in pieces
    // too). 1-9 are the usual levels, 0 stores; anything else means 6.
    static constexpr int kLevelUltra = 10;

    // Adds a file, a folder or a symlink (never followed). False when not added. An entry of the same stored
    // name is replaced: the new record takes its place in the directory at once (indexes after it move down
    // by one), and the next Flush writes the directory without it and then closes up the space it held, each
    // step safe against a crash, so the archive holds the old entry or the new one, never both or neither.
    // options and bufferSize are ignored: the level alone chooses the method, and files are read in chunks
    // of the engine's own.
    bool AddFile(const std::string& path, int level = -1, bool fullPath = true, int options = 15,
                 size_t bufferSize = 65535);
    // afterError is ignored: an add that fails discards its half-written entry itself, whatever the cause.
    void AbortNewEntry(bool afterError = true);
    // Whether AddFile(path, ..., fullPath) would replace an entry the archive holds.
    bool WouldReplace(const std::string& path, bool fullPath);
    // Whether adding path would make the archive hold a file and a folder of one name: a file (or link)
    // named like a folder the archive holds ("a" beside "a/x"), or an item below a name the archive holds
    // as a file ("a/x" beside the file "a"). The clashing name in the archive ("a/" or "a"), else "".
    std::string NameClash(const std::string& path, bool fullPath);
    // The stored name AddFile gives path, "" for the base folder's own item.
    std::string AddedNameFor(const std::string& path, bool isDir, bool fullPath) const;
    // Tells the engine which files the coming AddFile calls will add, in order, so small ones are read and
    // compressed ahead on other threads. Optional; AddFile works the same without it. An empty list, Flush
    // and Close end it. sizes: the files' sizes when the caller already has them (saves a look-up each).
    void PrepareAhead(const std::vector<std::string>& paths, int level, const std::vector<uint64_t>& sizes = {});
    // Tells the engine which entries the coming TestEntry/ExtractEntry calls will read, in order, so those
    // needing no password are decoded ahead on other threads. Optional; the calls work the same without it.
    // An empty list and every change of the archive end it. keepData false: the run only tests the
    // entries, so their data is checked ahead but not held.
    // destination: where the coming ExtractEntry calls write (an extract run); the workers then write the
    // files too, unnamed, and the calls only name them.
    void ReadAhead(std::vector<uint32_t> indexes, bool keepData = true, const std::string* destination = nullptr);
    void SetBaseFolder(const char* folder);
    // The folder inside the archive that AddFile stores under ("docs/sub"); "" for the top.
    void SetStoredFolder(const std::string& folder);
    // How files added with a password are encrypted: the traditional ZIP method or WinZip AES-256 (AE-2).
    enum Encryption { encryptTraditional = 0, encryptAes256 = 1 };
    // Null or empty clears. False (and cleared) when a byte lies outside 1-127. The encryption goes with the
    // password: each call sets both, so no choice outlives the password it was made for.
    bool SetPassword(const char* password, Encryption encryption = encryptTraditional);

    void DeleteEntries(std::vector<uint32_t> indexes);

    // True when good; false when compressed data is left over; 102 on CRC mismatch; 111 folder with size.
    // bufferSize is ignored, as for ExtractEntry.
    bool TestEntry(uint32_t index, size_t bufferSize = 65535);

    std::string GetArchiveComment() const;
    bool SetArchiveComment(const std::string& comment);
    bool SetEntryComment(uint32_t index, const std::string& comment);

    void RegisterCallback(ProgressCallback* callback, int kindMask = cbAll);

private:
    // The open archive, or "no archive is open" (CZipException internalError).
    OpenArchive& Archive();
    // Runs a change on the open archive. A change committed but not finished (the archive marked lost) closes
    // the archive here; its next open finishes the change.
    void Change(const std::function<void(OpenArchive&)>& change);
    // Ends the work ahead of add and read runs (before the directory changes or the archive closes).
    void EndAhead();

    // Declared first: the pieces read it, and the pieces with work ahead go before the archive they read.
    EngineSettings m_settings;
    std::unique_ptr<OpenArchive> m_archive; // null while closed
    std::unique_ptr<OtherFormatArchive> m_other; // instead of m_archive: an archive of another format
    std::function<bool(uint64_t, uint64_t)> m_openProgress;
    bool m_keepOtherData = true;
    std::string m_archivePath;              // the last archive opened; kept after Close
    std::unique_ptr<ArchiveReader> m_reader;
    std::unique_ptr<EntryExtractor> m_extractor;
    std::unique_ptr<ArchiveWriter> m_writer;
};
