// OtherFormatArchive: an archive of a format other than ZIP (tar, 7z, RAR, ISO, ...), opened read-only.
// CZipEngine hands its reading calls to one when the archive it opens is not a ZIP; extraction, tests and
// reads into memory stay the engine's (EntryExtractor), so every format is written out through the same
// checks. The readers themselves live outside the engine and are installed with SetOtherFormatOpener.
#pragma once

#include "EntryInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ProgressCallback;

class OtherFormatArchive {
public:
    virtual ~OtherFormatArchive() = default;

    // The format as a user knows it: "tar (gzip)", "7-Zip", "RAR5", "ISO 9660", "gzip".
    virtual std::string FormatName() const = 0;
    virtual uint32_t Count() const = 0;
    // index < Count(). Entries of these formats have no ZIP record: zipRecord is false.
    virtual const EntryInfo& Info(uint32_t index) const = 0;
    // What the open found wrong while still listing entries (a truncated stream, a damaged header).
    virtual std::vector<std::string> Warnings() const = 0;
    // The archive file, kept open while the archive is: no extracted file may replace it.
    virtual int Fd() const = 0;

    // Where a piece of an entry's data goes: offset is where it lies in the entry (pieces come in order;
    // a gap between them is a hole of a sparse entry and reads as zeros).
    using Sink = std::function<void(uint64_t offset, const uint8_t* data, size_t size)>;
    // Reads the entry's data (a hard link's: its target's) to sink, stepping cb (may be null) by the bytes
    // read; cb's false raises 105. password: for encrypted entries ("" none given). Raises CZipException:
    // 101 (damaged data, with the reader's words), 110 (no or wrong password), 118 (encrypted and nothing
    // here can decrypt it, saying what would).
    virtual void Read(uint32_t index, const std::string& password, const Sink& sink, ProgressCallback* cb) = 0;
    // The whole data of a file entry (a hard link's: its target's) from where the listing kept it, without
    // holes; callable from worker threads beside Read. False when it was not kept so (Read is then the way).
    virtual bool ReadKept(uint32_t /*index*/, std::vector<uint8_t>& /*out*/) const { return false; }
    // True when the listing already read the entry's whole data and it passed every check the format has
    // (a compressed stream's check, 7-Zip's CRC), in the file as it still is: a test has nothing left to do.
    virtual bool Checked(uint32_t /*index*/) const { return false; }
};

// How far a long open is (a compressed tar is read whole to be listed): bytes of the file read and its size.
// False cancels the open (CZipException 105).
using OpenProgress = std::function<bool(uint64_t done, uint64_t total)>;

// What an open of another format is given besides the path.
struct OtherFormatOptions {
    std::string password;  // the engine's, for an archive whose names are encrypted too ("" none set)
    OpenProgress progress; // may be empty
    // Keep what the listing has to decompress anyway for the reads to come; a caller that only lists says no.
    bool keepData = true;
};

// Opens path when it is an archive of a format the installed readers know; null when it is not one of
// theirs (not an error). afterZip false: asked before the ZIP reader, for files that do not begin as a ZIP
// does, and only a format recognised by its own signature is taken; true: the ZIP reader found no archive,
// and a single compressed file (notes.txt.gz) is taken too. Raises CFileException for an unreadable file,
// CZipException 110 when the archive cannot be listed without a password and none or a wrong one was given.
using OtherFormatOpener = std::function<std::unique_ptr<OtherFormatArchive>(const std::string& path, bool afterZip,
                                                                           const OtherFormatOptions& options)>;
// Process-wide; set once at start by programs that read other formats (the self-extractor does not).
void SetOtherFormatOpener(OtherFormatOpener opener);
const OtherFormatOpener& GetOtherFormatOpener();
