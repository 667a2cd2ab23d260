// Reading one entry's data: local header, decryption, decoding by method and the final checks.
#pragma once

#include "InflateLimits.h"
#include "ZipRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ArchiveFile;
class ReadWindow;
class ProgressCallback;

struct DecodeRequest {
    const std::string* password = nullptr; // empty or null: none set
    bool ignoreCrc = false;
    size_t bufferSize = 65536;
    ProgressCallback* callback = nullptr;  // already Init-ed by the caller; receives Step per chunk
    const std::string* nameForErrors = nullptr;
    uint64_t dataEnd = UINT64_MAX;         // the next entry's local header: the data must end by there
    ReadWindow* window = nullptr;          // reads through it when set (a run over many small entries)
    InflateLimits inflateLimits;           // how a deflated entry is inflated, by its sizes
    // The sink may run on a thread of the decoder's own, so a large entry is written while its next pieces
    // are decoded. It is still called in order, one piece at a time, and done with (what it raised raised
    // here) before DecodeEntryData returns or raises.
    bool sinkOnThread = false;
    // The fresh, empty file the sink writes (open for reading and writing), when it writes one: a large
    // entry may be inflated straight into it instead of going through the sink. Errors name outputPath.
    int outputFd = -1;
    const char* outputPath = nullptr;
};

// Where the entry after index (in the offset order of the records) has its local header, UINT64_MAX when
// none follows; data reaching past it overlaps another entry (records sharing data are a zip bomb). A third
// or later copy of one record gets its own local header, so it fails before any data is read.
uint64_t NextLocalHeader(const std::vector<CentralRecord>& records, uint32_t index);

// Where an entry's data starts, from its local header. Raises 101 when the header is not there.
uint64_t EntryDataOffset(const ArchiveFile& file, const CentralRecord& r);
uint64_t EntryDataOffset(ReadWindow& in, const CentralRecord& r);
// Raises 117/118 when the entry's method or encryption cannot be decoded.
void CheckDecodable(const CentralRecord& r, const std::string& name);

// Decodes the entry, handing the data to sink in pieces. Raises 110 (no or wrong password), 102 (CRC),
// 504 (damaged deflate data), 508 (damaged data of another method), 101 (sizes disagree with the data),
// 105/106 (aborted by the callback). Returns false when compressed data is left over after the end of the
// stream.
bool DecodeEntryData(const ArchiveFile& file, const CentralRecord& r, const DecodeRequest& request,
                     const std::function<void(const uint8_t*, size_t)>& sink);
