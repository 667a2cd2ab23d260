// LibarchiveArchive: an archive of another format than ZIP read through libarchive (tar with any of its
// compressions, 7z, RAR, ISO 9660, cpio, ar, CAB, LHA, XAR, a single compressed file), read-only.
// The open lists it in one pass into an index; reading an entry goes on from where the last read stopped
// when the entry lies further on, so a run that takes its entries in order reads the stream once. Where
// listing means decompressing everything anyway (a compressed tar or cpio, 7z, RAR, CAB, a single compressed
// file), the listing keeps the entries' data in an unnamed temporary file (StreamCache.h) and every later
// read takes it from there: the archive is decompressed once, and each entry's data checked once.
#pragma once

#include "OtherFormat.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct archive;
class DecodeThread;
class StreamCache;

class LibarchiveArchive final : public OtherFormatArchive {
public:
    // See OtherFormatOpener. Raises CFileException when the file cannot be read, CZipException 101 when it
    // has a format's signature but its first header is damaged. A 7z or RAR whose headers are encrypted is
    // listed through 7-Zip with password instead (SevenZipListing.h).
    static std::unique_ptr<OtherFormatArchive> Open(const std::string& path, bool afterZip,
                                                    const OtherFormatOptions& options = {});
    ~LibarchiveArchive() override;

    std::string FormatName() const override { return m_format; }
    uint32_t Count() const override { return static_cast<uint32_t>(m_entries.size()); }
    const EntryInfo& Info(uint32_t index) const override { return m_entries[index].info; }
    std::vector<std::string> Warnings() const override { return m_warnings; }
    int Fd() const override { return m_fd; }
    void Read(uint32_t index, const std::string& password, const Sink& sink, ProgressCallback* cb) override;
    bool ReadKept(uint32_t index, std::vector<uint8_t>& out) const override;
    bool Checked(uint32_t index) const override;

    // The archive's path, for a reader of encrypted entries (SevenZipTool.h).
    const std::string& Path() const { return m_path; }

private:
    struct Entry {
        EntryInfo info;
        uint64_t ordinal = 0;                 // its place among the headers libarchive reads
        std::string linkTarget;               // a symbolic link's target
        uint32_t hardLinkTo = UINT32_MAX;     // a hard link's data: that earlier entry's
        std::string missingHardLink;          // a hard link to a name the archive does not hold
        std::string storedName;               // the name as the archive holds it, for 7zz
        // Kept by the listing: where the data lies in the cache, and its pieces' offsets when it has holes.
        bool cached = false;
        uint64_t cacheOffset = 0;
        uint64_t cachedLength = 0;
        std::vector<std::pair<uint64_t, uint64_t>> pieces; // (offset in the entry, length); empty: one from 0
        std::string readError; // what the listing found wrong with the data
    };

    LibarchiveArchive(std::string path, int fd, const struct stat& st, bool raw);
    // A reader over the file from its start, with the formats (or, raw, the single compressed file) enabled.
    struct archive* StartPass();
    void EndPass();
    // Lists every entry; a stream that breaks off keeps what was read before and says so in a warning.
    void List(struct archive* a);
    // The listing of a compressed stream, decompressed on a thread of its own (DecodeThread.h).
    void ListOnTwoThreads();
    // Reads the data of the entry the listing is at, into the cache when there is one; false when the stream
    // breaks off.
    bool KeepData(struct archive* a, Entry& entry, StreamCache* cache);
    void ReadKeptPieces(const Entry& entry, const Sink& sink, const std::function<void(uint64_t)>& step);
    // Tells the open's progress how far the listing is; raises 105 when it says to stop.
    void ReportListing(uint64_t done);
    // Raises 120 when the file is no longer the one listed.
    void CheckUnchanged() const;
    // Moves the pass to the header of ordinal, starting again when it lies behind.
    void SeekTo(uint64_t ordinal);
    [[noreturn]] void ThrowArchiveError(const std::string& entryName);

    std::string m_path;
    int m_fd;
    struct stat m_stat;
    bool m_raw;
    std::string m_format;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_warnings;
    OpenProgress m_progress;          // while listing
    uint64_t m_reported = 0;          // what it was last told
    const DecodeThread* m_decode = nullptr; // while listing on two threads: how far its reading is
    bool m_keepData = false;          // the listing keeps the entries' data
    int m_cacheFd = -1;               // what it kept
    bool m_checkAtStreamEnd = false;  // the compression's check comes after the last entry (tar.gz)
    bool m_streamChecked = false;     // and the stream was read to its end and passed it
    std::unique_ptr<uint8_t[]> m_readBuffer; // what is read back from the cache goes through it
    struct archive* m_pass = nullptr; // the current pass; its next header is m_nextOrdinal
    uint64_t m_nextOrdinal = 0;
};
