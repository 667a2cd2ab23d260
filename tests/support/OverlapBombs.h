// Archives whose central records share data, built byte by byte: the zip bomb family that a reader must
// refuse cheaply (repeated records, records on one local header, data running into the next entry).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crafted {

// One central record and the local header it would have.
struct Record {
    std::string name;
    uint64_t offset = 0;   // of the local header the central record points at
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t packed = 0;
    uint32_t size = 0;
    uint16_t disk = 0;     // disk number where the entry starts, as the central record claims
};

std::string RawDeflate(const std::string& data);
uint32_t Crc(const std::string& data);
// The 30-byte local header with the record's name.
std::string LocalHeader(const Record& r);
// body followed by a central record for each of records, in that order, and the end record.
std::string WithDirectory(const std::string& body, const std::vector<Record>& records);

// A deflated entry of zeros named name (one local header at 0) whose central record is listed copies times;
// with distinctDisks each copy claims another start disk, with distinctNames each has a name of its own.
std::string RepeatedRecord(const std::string& name, size_t zeros, int copies, bool distinctDisks = false,
                           bool distinctNames = false);
// The content of the entry RepeatedRecord lists.
inline std::string RepeatedContent(size_t zeros) { return std::string(zeros, '\0'); }

// David Fifield's overlapped-files bomb with quoted local headers: files entries, each one's deflate data a
// stored block quoting the next entry's local header, then that entry's data, the last holding the kernel
// (zeros bytes deflated). Every entry is sound on its own; all but the last overlap the next.
std::string QuotedOverlap(int files, size_t zeros);

} // namespace crafted
