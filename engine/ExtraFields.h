// Parsing of the extra-field blocks of a central record: ZIP64, timestamps, WinZip AES, Unicode path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum : uint16_t {
    extraZip64 = 0x0001,
    extraNtfs = 0x000a,
    extraExtTimestamp = 0x5455,
    extraInfoZipUnix1 = 0x5855, // "UX": old Info-ZIP Unix times (and ids)
    extraUnicodePath = 0x7075,
    extraWinZipAes = 0x9901,
};

struct ExtraBlock {
    uint16_t id = 0;
    std::string_view data; // the block's payload, without its 4-byte header
};

// The well-formed blocks of an extra field, in order. A block whose length runs past the end stops the
// walk (writers pad with zeros or leave truncated blocks; those bytes are not blocks).
std::vector<ExtraBlock> SplitExtra(std::string_view extra);
// The payload of the first well-formed block of that id, found by the same walk; read where the records are
// parsed, so it allocates nothing.
std::optional<std::string_view> FindExtraBlock(std::string_view extra, uint16_t id);

// The extra field with every block of that id removed; bytes that do not form a block are kept.
std::string RemoveExtraBlocks(std::string_view extra, uint16_t id);

// The 64-bit values of a central record that the ZIP64 block (0x0001) may replace. Only fields whose
// 32-bit value is the 0xFFFFFFFF sentinel (disk: 0xFFFF) are read, in APPNOTE order; a field the block
// is too short to hold keeps its 32-bit value.
struct Zip64Fields {
    uint64_t uncompressedSize = 0;
    uint64_t compressedSize = 0;
    uint64_t localHeaderOffset = 0;
    uint32_t diskStart = 0;
};
void ApplyZip64Extra(std::string_view extra, Zip64Fields& fields);

// UTC modification time in seconds since 1970: the NTFS block's (0x000a) last-write time, else the
// extended timestamp's (0x5455) when it carries one, else the old Info-ZIP Unix block's (0x5855); -1 when
// none does (the DOS time, a local time, is left to the caller).
int64_t UtcModTimeFromExtra(std::string_view extra);

// The real compression method inside a WinZip AES block (0x9901), 0 when there is none.
uint16_t AesMethodFromExtra(std::string_view extra);

// The Unicode path extra field (0x7075), when present and its CRC matches the stored name.
bool UnicodePathFromExtra(std::string_view extra, std::string_view rawName, std::string& utf8Out);

// The fields of a WinZip AES block (0x9901).
struct AesExtra {
    uint16_t vendorVersion = 0; // 1 = AE-1 (CRC kept), 2 = AE-2 (CRC 0)
    uint8_t strength = 0;       // 1, 2, 3 = 128, 192, 256-bit keys
    uint16_t actualMethod = 0;  // the compression method of the data inside
};
// False when the extra field has no well-formed AES block (7 bytes, vendor id "AE").
bool AesFromExtra(std::string_view extra, AesExtra& out);
// The AES block with its 4-byte header, as writers put it in both headers.
std::string AesExtraBlock(const AesExtra& aes);
