// Small archives built byte by byte, for fixtures whose records must say exactly what a test needs
// (contradicting headers, wrong end records, old extra fields). Entries are stored, not compressed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipBytesEntry {
    std::string name;
    std::string data;
    uint16_t flags = 0;
    uint8_t host = 3;             // high byte of "version made by": 0 MS-DOS, 3 Unix, 11 NTFS
    uint32_t externalAttr = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0x21;      // 1980-01-01
    std::string localExtra;
    std::string centralExtra;
    // Local header values that contradict the central record (unset: the same as it).
    std::optional<std::string> localName;
    std::optional<uint16_t> localMethod;
    std::optional<uint32_t> localCrc;
    std::optional<uint32_t> localCompressedSize;
    std::optional<uint32_t> localUncompressedSize;
};

struct ZipBytesArchive {
    std::vector<ZipBytesEntry> entries;
    std::string front;            // bytes before the first local header, counted in the offsets
    std::string comment;
    bool zip64End = false;        // a ZIP64 end record and locator, the classic fields at their sentinels
    // Values the end records state instead of the true ones (the ZIP64 record's when there is one).
    std::optional<uint64_t> statedCount;
    std::optional<uint64_t> statedDirectorySize;
};

// The archive's bytes.
std::string BuildZipBytes(const ZipBytesArchive& archive);

// Little-endian fields and one extra block (id, length, data), for building extra fields.
std::string ZipLe16(uint16_t v);
std::string ZipLe32(uint32_t v);
std::string ZipLe64(uint64_t v);
std::string ZipExtraBlock(uint16_t id, const std::string& data);
