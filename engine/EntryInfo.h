// EntryInfo: one entry's information record as the engine hands it out by index.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

enum : uint32_t {
    attrReadOnly = 0x01,
    attrHidden = 0x02,
    attrSystem = 0x04,
    attrFolder = 0x10,
    attrArchive = 0x20,
};

struct EntryInfo {
    std::string fileName;   // UTF-8, '/' separators; folders end in '/'
    std::string comment;    // as stored
    std::time_t modTime = 0; // a UTC time field's mtime when present, else the DOS time as local time
    uint32_t attributes = 0; // attr* bits derived from the external attributes and host
    uint32_t unixMode = 0;   // full st_mode (type and permission bits) when the entry carries one, else 0
    bool isFolder = false;
    bool isSymlink = false;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t crc = 0;
    uint16_t flags = 0;      // general-purpose flags; bit 0 = encrypted
    uint16_t method = 0;     // 0 stored, 8 deflated, others listed but not decoded
    uint8_t hostSystem = 0;  // upper byte of "version made by"
    uint32_t externalAttributes = 0;
    // False for an entry of another format than ZIP: it has no compressed size, CRC, method, flags or host
    // of its own (those fields are 0 and are shown blank, not as values).
    bool zipRecord = true;

    bool IsEncrypted() const { return (flags & 1) != 0; }
};
