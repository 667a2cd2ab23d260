// The archive's records as the engine keeps them in memory, shared by the reader and the writer.
#pragma once

#include "RecordText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// One central-directory record, decoded. Kept small: an archive may hold millions of them.
struct CentralRecord {
    uint64_t compressedSize = 0;   // ZIP64 value when present
    uint64_t uncompressedSize = 0; // ZIP64 value when present
    uint64_t localHeaderOffset = 0; // absolute position in the file (data-in-front bias already added)
    uint32_t crc = 0;
    uint32_t externalAttr = 0;
    uint16_t versionMadeBy = 0;
    uint16_t versionNeeded = 0;
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint16_t internalAttr = 0;
    // The stored name bytes; the name in UTF-8 with '/' separators (backslashes turned for non-Unix hosts);
    // the central extra field as stored, without the ZIP64 (0x0001) block; the comment as stored.
    RecordText text;

    uint8_t Host() const { return static_cast<uint8_t>(versionMadeBy >> 8); }
    std::string_view RawName() const { return text.Raw(); }
    std::string_view Name() const { return text.Name(); }
    std::string_view Extra() const { return text.Extra(); }
    std::string_view Comment() const { return text.Comment(); }
    void SetText(std::string_view raw, std::string_view name, std::string_view extra, std::string_view comment)
    {
        text = RecordText(raw, name, extra, comment);
    }
    void SetName(std::string_view name) { SetText(RawName(), name, Extra(), Comment()); }
    void SetExtra(std::string_view extra) { SetText(RawName(), Name(), extra, Comment()); }
    void SetComment(std::string_view comment) { SetText(RawName(), Name(), Extra(), comment); }
    // From the NTFS, extended timestamp or Info-ZIP Unix field; -1 when none.
    int64_t UtcModTime() const;
    // The method inside a WinZip AES (0x9901) field, 0 when none.
    uint16_t AesActualMethod() const;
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
