// Writes APPNOTE records: local header, data descriptor, central header, ZIP64 and classic end records.
#include "RecordWriter.h"

#include "ByteOrder.h"

namespace {

// Turns a CentralRecord into the bytes of its zip headers, each returned as a string that the
// caller places in the archive. The local header and data descriptor take their ZIP64 choice from
// the caller, while the central header and the end records derive it from the values. A 32-bit
// slot holding kMax32 sends the reader to an 8-byte value elsewhere, so the value 0xFFFFFFFF
// itself also needs ZIP64.
constexpr uint16_t kVersionZip64 = 45;

uint16_t NeededVersion(const CentralRecord& r, bool zip64)
{
    // Only the low byte is the version; the high byte is kept, so 0x0314 becomes 0x032D for ZIP64.
    uint16_t v = r.versionNeeded ? r.versionNeeded : 20;
    if (zip64 && (v & 0xFF) < kVersionZip64) v = static_cast<uint16_t>((v & 0xFF00) | kVersionZip64);
    return v;
}

} // namespace

std::string BuildLocalHeader(const CentralRecord& r, std::string_view localExtra, bool zip64Sizes)
{
    std::string extra;
    if (zip64Sizes) {
        // The ZIP64 field puts the uncompressed size first, the reverse of the fixed header and
        // the data descriptor.
        ByteWriter(extra).U16(0x0001).U16(16).U64(r.uncompressedSize).U64(r.compressedSize);
    }
    extra += localExtra;
    std::string out;
    ByteWriter w(out);
    w.U32(sigLocalHeader).U16(NeededVersion(r, zip64Sizes)).U16(r.flags).U16(r.method).U16(r.dosTime).U16(r.dosDate);
    w.U32(r.crc);
    // Without zip64Sizes the sizes are cut to 32 bits, so the caller must pass true for larger
    // ones.
    if (zip64Sizes) w.U32(kMax32).U32(kMax32);
    else w.U32(static_cast<uint32_t>(r.compressedSize)).U32(static_cast<uint32_t>(r.uncompressedSize));
    w.U16(static_cast<uint16_t>(r.RawName().size())).U16(static_cast<uint16_t>(extra.size()));
    w.Bytes(r.RawName()).Bytes(extra);
    return out;
}

std::string BuildDataDescriptor(const CentralRecord& r, bool zip64Sizes)
{
    std::string out;
    ByteWriter w(out);
    w.U32(sigDataDescriptor).U32(r.crc);
    if (zip64Sizes) w.U64(r.compressedSize).U64(r.uncompressedSize);
    else w.U32(static_cast<uint32_t>(r.compressedSize)).U32(static_cast<uint32_t>(r.uncompressedSize));
    return out;
}

std::string BuildCentralHeader(const CentralRecord& r)
{
    const bool bigU = r.uncompressedSize >= kMax32;
    const bool bigC = r.compressedSize >= kMax32;
    const bool bigO = r.localHeaderOffset >= kMax32;
    std::string z64;
    if (bigU || bigC || bigO) {
        std::string body;
        ByteWriter b(body);
        // Only values whose slot holds kMax32 go in, in this fixed order, since readers match them
        // by position. A large offset alone gives an 8-byte body.
        if (bigU) b.U64(r.uncompressedSize);
        if (bigC) b.U64(r.compressedSize);
        if (bigO) b.U64(r.localHeaderOffset);
        ByteWriter(z64).U16(0x0001).U16(static_cast<uint16_t>(body.size())).Bytes(body);
    }
    const std::string extra = z64 + std::string(r.Extra());
    std::string out;
    ByteWriter w(out);
    const bool zip64 = !z64.empty();
    uint16_t madeBy = r.versionMadeBy;
    if (zip64 && (madeBy & 0xFF) < kVersionZip64) madeBy = static_cast<uint16_t>((madeBy & 0xFF00) | kVersionZip64);
    w.U32(sigCentralHeader).U16(madeBy).U16(NeededVersion(r, zip64)).U16(r.flags).U16(r.method);
    w.U16(r.dosTime).U16(r.dosDate).U32(r.crc);
    w.U32(bigC ? kMax32 : static_cast<uint32_t>(r.compressedSize));
    w.U32(bigU ? kMax32 : static_cast<uint32_t>(r.uncompressedSize));
    w.U16(static_cast<uint16_t>(r.RawName().size())).U16(static_cast<uint16_t>(extra.size()));
    w.U16(static_cast<uint16_t>(r.Comment().size())).U16(0).U16(r.internalAttr).U32(r.externalAttr);
    w.U32(bigO ? kMax32 : static_cast<uint32_t>(r.localHeaderOffset));
    w.Bytes(r.RawName()).Bytes(extra).Bytes(r.Comment());
    return out;
}

std::string BuildCentralDirectory(const std::vector<CentralRecord>& records, const std::string& comment,
                                  uint64_t cdOffset)
{
    std::string out;
    for (const auto& r : records) out += BuildCentralHeader(r);
    // Taken before the end records are appended to the same string, so it covers the central
    // headers alone.
    const uint64_t cdSize = out.size();
    const uint64_t count = records.size();
    const bool zip64 = count >= kMax16 || cdSize >= kMax32 || cdOffset >= kMax32;
    ByteWriter w(out);
    if (zip64) {
        const uint64_t z64EndOffset = cdOffset + cdSize;
        // 44 counts the bytes after this length field: 2 + 2 + 4 + 4 + 4 * 8.
        w.U32(sigZip64EndOfCentralDir).U64(44).U16((hostUnix << 8) | kVersionZip64).U16(kVersionZip64);
        w.U32(0).U32(0).U64(count).U64(count).U64(cdSize).U64(cdOffset);
        w.U32(sigZip64Locator).U32(0).U64(z64EndOffset).U32(1);
    }
    w.U32(sigEndOfCentralDir).U16(0).U16(0);
    // Same limits as zip64 above, so a marker here always comes with a ZIP64 end record: 65535
    // records already need one.
    const uint16_t count16 = count >= kMax16 ? kMax16 : static_cast<uint16_t>(count);
    w.U16(count16).U16(count16);
    w.U32(cdSize >= kMax32 ? kMax32 : static_cast<uint32_t>(cdSize));
    w.U32(cdOffset >= kMax32 ? kMax32 : static_cast<uint32_t>(cdOffset));
    w.U16(static_cast<uint16_t>(comment.size())).Bytes(comment);
    return out;
}
