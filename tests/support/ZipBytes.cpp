// Small archives built byte by byte.
#include "ZipBytes.h"

#include <zlib.h>

std::string ZipLe16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string ZipLe32(uint32_t v) { return ZipLe16(static_cast<uint16_t>(v)) + ZipLe16(static_cast<uint16_t>(v >> 16)); }
std::string ZipLe64(uint64_t v) { return ZipLe32(static_cast<uint32_t>(v)) + ZipLe32(static_cast<uint32_t>(v >> 32)); }

std::string ZipExtraBlock(uint16_t id, const std::string& data)
{
    return ZipLe16(id) + ZipLe16(static_cast<uint16_t>(data.size())) + data;
}

std::string BuildZipBytes(const ZipBytesArchive& a)
{
    std::string out = a.front;
    std::string cd;
    for (const ZipBytesEntry& e : a.entries) {
        const auto offset = static_cast<uint32_t>(out.size());
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const auto size = static_cast<uint32_t>(e.data.size());
        const std::string localName = e.localName.value_or(e.name);
        out += ZipLe32(0x04034b50) + ZipLe16(20) + ZipLe16(e.flags) + ZipLe16(e.localMethod.value_or(0)) +
               ZipLe16(e.dosTime) + ZipLe16(e.dosDate) + ZipLe32(e.localCrc.value_or(crc)) +
               ZipLe32(e.localCompressedSize.value_or(size)) + ZipLe32(e.localUncompressedSize.value_or(size)) +
               ZipLe16(static_cast<uint16_t>(localName.size())) + ZipLe16(static_cast<uint16_t>(e.localExtra.size())) +
               localName + e.localExtra + e.data;
        cd += ZipLe32(0x02014b50) + ZipLe16(static_cast<uint16_t>(e.host << 8 | 20)) + ZipLe16(20) + ZipLe16(e.flags) +
              ZipLe16(0) + ZipLe16(e.dosTime) + ZipLe16(e.dosDate) + ZipLe32(crc) + ZipLe32(size) + ZipLe32(size) +
              ZipLe16(static_cast<uint16_t>(e.name.size())) + ZipLe16(static_cast<uint16_t>(e.centralExtra.size())) +
              ZipLe16(0) + ZipLe16(0) + ZipLe16(0) + ZipLe32(e.externalAttr) + ZipLe32(offset) + e.name +
              e.centralExtra;
    }
    const uint64_t cdOffset = out.size();
    const uint64_t count = a.statedCount.value_or(a.entries.size());
    const uint64_t cdSize = a.statedDirectorySize.value_or(cd.size());
    out += cd;
    if (a.zip64End) {
        const uint64_t zip64EndAt = out.size();
        out += ZipLe32(0x06064b50) + ZipLe64(44) + ZipLe16(45) + ZipLe16(45) + ZipLe32(0) + ZipLe32(0) +
               ZipLe64(count) + ZipLe64(count) + ZipLe64(cdSize) + ZipLe64(cdOffset);
        out += ZipLe32(0x07064b50) + ZipLe32(0) + ZipLe64(zip64EndAt) + ZipLe32(1);
        out += ZipLe32(0x06054b50) + ZipLe16(0) + ZipLe16(0) + ZipLe16(0xFFFF) + ZipLe16(0xFFFF) +
               ZipLe32(0xFFFFFFFF) + ZipLe32(0xFFFFFFFF);
    } else {
        out += ZipLe32(0x06054b50) + ZipLe16(0) + ZipLe16(0) + ZipLe16(static_cast<uint16_t>(count)) +
               ZipLe16(static_cast<uint16_t>(count)) + ZipLe32(static_cast<uint32_t>(cdSize)) +
               ZipLe32(static_cast<uint32_t>(cdOffset));
    }
    out += ZipLe16(static_cast<uint16_t>(a.comment.size())) + a.comment;
    return out;
}
