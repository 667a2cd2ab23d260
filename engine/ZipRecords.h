// The archive's records as the engine keeps them in memory, shared by the reader and the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Signatures of APPNOTE's records.
enum : uint32_t {
    sigLocalHeader = 0x04034b50,
    sigCentralHeader = 0x02014b50,
    sigEndOfCentralDir = 0x06054b50,
    sigZip64EndOfCentralDir = 0x06064b50,
    sigZip64Locator = 0x07064b50,
    sigDataDescriptor = 0x08074b50,
};

// Sizes of the records' fixed parts.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;

// Where the fields that size a central record, or point at another record, sit in the fixed parts.
constexpr size_t kCentralCompressedSizeAt = 20;
constexpr size_t kCentralUncompressedSizeAt = 24;
constexpr size_t kCentralNameLengthAt = 28;
constexpr size_t kCentralExtraLengthAt = 30;
constexpr size_t kCentralCommentLengthAt = 32;
constexpr size_t kCentralLocalOffsetAt = 42;
constexpr size_t kEndDirectoryOffsetAt = 16;
constexpr size_t kZip64EndDirectoryOffsetAt = 48;
constexpr size_t kZip64LocatorEndOffsetAt = 8;

enum : uint16_t {
    flagEncrypted = 0x0001,
    flagDataDescriptor = 0x0008,
    flagStrongEncryption = 0x0040,
    flagUtf8 = 0x0800,
};

enum : uint8_t { hostMsDos = 0, hostUnix = 3, hostNtfs = 11, hostVfat = 14, hostOsx = 19 };

// One central-directory record, decoded.
struct CentralRecord {
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc = 0;
    uint64_t compressedSize = 0;   // ZIP64 value when present
    uint64_t uncompressedSize = 0; // ZIP64 value when present
    uint32_t diskStart = 0;
    uint16_t internalAttr = 0;
    uint32_t externalAttr = 0;
    uint64_t localHeaderOffset = 0; // absolute position in the file (data-in-front bias already added)
    std::string rawName;   // the name bytes as stored
    std::string name;      // UTF-8, '/' separators (backslashes turned for non-Unix hosts)
    std::string extra;     // central extra field as stored, without the ZIP64 (0x0001) block
    std::string comment;   // as stored
    int64_t utcModTime = -1; // from the NTFS, extended timestamp or Info-ZIP Unix field, -1 when none
    uint16_t aesActualMethod = 0; // method inside a WinZip AES (0x9901) field, 0 when none

    uint8_t Host() const { return static_cast<uint8_t>(versionMadeBy >> 8); }
};

struct CentralDirectory {
    std::vector<CentralRecord> records; // ordered by localHeaderOffset, stable
    std::string comment;                // archive comment as stored
    uint64_t cdOffset = 0;   // absolute position of the first central record
    uint64_t cdSize = 0;
    uint64_t tailOffset = 0; // absolute position where central directory + end records start (== cdOffset)
    uint64_t bias = 0;       // bytes of data in front that the stored offsets do not count
    // What did not hold in the end records although the entries could be read (a wrong count or size, a
    // directory found only by walking the local headers); `test` reports these.
    std::vector<std::string> warnings;
};
