// DecodeAhead: decodes the coming entries of a test or extract run on worker threads while the run works
// through them in its own order (asking for passwords, writing files, reporting). Only entries that need
// no password and fit in memory are decoded ahead; the run decodes the rest, and any entry whose decoding
// ahead failed, the usual way, so errors are raised where they always were.
#pragma once

#include "InflateLimits.h"
#include "OwnedFd.h"
#include "ReadWindow.h"
#include "WorkAhead.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ArchiveFile;
struct CentralRecord;

struct DecodedEntry {
    std::vector<uint8_t> data; // empty when the data was only checked, not kept, or is in file
    OwnedFd file;              // the data written to an unnamed file ahead of the run, when it was
    uint64_t size = 0;         // bytes decoded
    bool whole = true;         // false: compressed data was left over after the end of the stream
};

class DecodeAhead {
public:
    // records: the archive's directory, unchanged while this object lives; indexes: the entries the run
    // will read, in order. keepData false: the entries are only checked (a test run), so their data is
    // not held and entries of any size are checked ahead.
    // writeFile, when given, writes a decoded entry to an unnamed file for the run to name (an extract run),
    // returning its descriptor, or -1 to keep the data in memory.
    using FileWriter = std::function<int(const CentralRecord&, const uint8_t* data, size_t size)>;
    DecodeAhead(const ArchiveFile& file, const std::vector<CentralRecord>& records, std::vector<uint32_t> indexes,
                bool ignoreCrc, bool keepData, FileWriter writeFile = {}, const InflateLimits& limits = {});

    // The decoded entry when index is queued at or after the run's position and decoded ahead with the
    // same CRC rule (and with its data, when needData); empty otherwise.
    std::optional<DecodedEntry> Take(uint32_t index, bool ignoreCrc, bool needData);
    // Reads of the run's own thread over the same entries (the local headers a test compares).
    ReadWindow& RunWindow() { return m_runWindow; }

private:
    ReadWindow m_runWindow;
    bool m_ignoreCrc;
    bool m_keepData;
    std::vector<uint32_t> m_indexes; // the entries the run reads, in order
    bool m_toFiles;                  // the workers write files (set before the work starts, which takes writeFile)
    WorkAhead<uint32_t, DecodedEntry> m_work;
};
