// Serialising local headers, central records and the end records.
#pragma once

#include "ZipRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr uint16_t kMax16 = 0xFFFF;

// A local header for a record about to be written; zip64Sizes reserves 8-byte sizes in a ZIP64 field.
std::string BuildLocalHeader(const CentralRecord& r, std::string_view localExtra, bool zip64Sizes);
// The data descriptor (with signature) that follows the data of an entry written with flag bit 3.
std::string BuildDataDescriptor(const CentralRecord& r, bool zip64Sizes);
// One central record, with a ZIP64 field for whatever does not fit in 32 bits.
std::string BuildCentralHeader(const CentralRecord& r);
// The whole central directory followed by the end records (ZIP64 ones when needed) for cdOffset.
std::string BuildCentralDirectory(const std::vector<CentralRecord>& records, const std::string& comment,
                                  uint64_t cdOffset);
// Offset of the local header's CRC field (CRC, compressed size, uncompressed size follow it).
constexpr uint64_t kLocalCrcOffset = 14;
constexpr size_t kLocalHeaderFixedSize = 30;
