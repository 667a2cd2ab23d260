// Walking the local headers of an archive whose central directory cannot be read.
#include "LocalHeaderWalk.h"

#include "ByteOrder.h"
#include "CentralDirectoryReader.h"
#include "ExtraFields.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr uint32_t sigSplitMarker = 0x30304b50; // "PK00": spanning begun, then found to need one disk
constexpr size_t kChunk = 64 * 1024;

class Reader {
public:
    Reader(const ReadAtFn& readAt, uint64_t limit) : m_readAt(readAt), m_limit(limit) {}

    bool Read(uint64_t offset, void* dst, size_t n) const { return ReadExactly(m_readAt, m_limit, offset, dst, n); }

    bool Signature(uint64_t offset, uint32_t sig) const
    {
        uint8_t b[4];
        return Read(offset, b, 4) && GetLE32(b) == sig;
    }

    // The first position at or after from where test(p, available) holds for a "PK" pair; nothing when none.
    template <class Test>
    std::optional<uint64_t> Find(uint64_t from, Test test) const
    {
        std::string buf;
        for (uint64_t at = from; at < m_limit;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk + 24, m_limit - at));
            buf.resize(n);
            if (!Read(at, buf.data(), n))
                return std::nullopt;
            const auto* p = reinterpret_cast<const uint8_t*>(buf.data());
            const size_t scan = std::min(n, kChunk);
            for (size_t i = 0; i < scan; ++i)
                if (p[i] == 'P' && i + 1 < n && p[i + 1] == 'K' && test(at + i, p + i, n - i))
                    return at + i;
            at += scan;
        }
        return std::nullopt;
    }

private:
    const ReadAtFn& m_readAt;
    uint64_t m_limit;
};

// The length of the data ending at a descriptor found after dataAt, and the descriptor's own length.
bool FindDescriptor(const Reader& in, uint64_t dataAt, uint64_t& dataLength, uint64_t& descriptorLength,
                    uint32_t& crc, uint64_t& uncompressed)
{
    const std::optional<uint64_t> at = in.Find(dataAt, [&](uint64_t pos, const uint8_t* p, size_t avail) {
        if (avail < 16 || GetLE32(p) != sigDataDescriptor)
            return false;
        const uint64_t length = pos - dataAt;
        if (GetLE32(p + 8) == length) {
            crc = GetLE32(p + 4);
            uncompressed = GetLE32(p + 12);
            descriptorLength = 16;
            return true;
        }
        if (avail >= 24 && GetLE64(p + 8) == length) {
            crc = GetLE32(p + 4);
            uncompressed = GetLE64(p + 16);
            descriptorLength = 24;
            return true;
        }
        return false;
    });
    if (!at)
        return false;
    dataLength = *at - dataAt;
    return true;
}

// The descriptor that may follow data whose sizes the header gave: skipped when it matches them.
uint64_t MatchingDescriptorLength(const Reader& in, uint64_t at, const CentralRecord& r)
{
    uint8_t b[24];
    if (in.Read(at, b, 24) && GetLE32(b) == sigDataDescriptor && GetLE32(b + 4) == r.crc &&
        GetLE64(b + 8) == r.compressedSize && GetLE64(b + 16) == r.uncompressedSize)
        return 24;
    if (in.Read(at, b, 16) && GetLE32(b) == sigDataDescriptor && GetLE32(b + 4) == r.crc &&
        GetLE32(b + 8) == static_cast<uint32_t>(r.compressedSize))
        return 16;
    return 0;
}

// One entry's record from the local header at pos, and where the next header may start; false when the
// header cannot be followed.
bool ReadEntry(const Reader& in, uint64_t pos, CentralRecord& r, uint64_t& next)
{
    uint8_t h[kLocalHeaderSize];
    if (!in.Read(pos, h, sizeof h) || GetLE32(h) != sigLocalHeader)
        return false;
    r.versionNeeded = GetLE16(h + 4);
    r.versionMadeBy = static_cast<uint16_t>(hostMsDos << 8 | (r.versionNeeded & 0xFF));
    r.flags = GetLE16(h + 6);
    r.method = GetLE16(h + 8);
    r.dosTime = GetLE16(h + 10);
    r.dosDate = GetLE16(h + 12);
    r.crc = GetLE32(h + 14);
    Zip64Fields sizes;
    sizes.compressedSize = GetLE32(h + 18);
    sizes.uncompressedSize = GetLE32(h + 22);
    const size_t nameLen = GetLE16(h + 26);
    const size_t extraLen = GetLE16(h + 28);
    std::string rawName(nameLen, '\0');
    std::string extra(extraLen, '\0');
    if (nameLen == 0 || !in.Read(pos + kLocalHeaderSize, rawName.data(), nameLen) ||
        !in.Read(pos + kLocalHeaderSize + nameLen, extra.data(), extraLen))
        return false;
    ApplyZip64Extra(extra, sizes);
    const uint64_t dataAt = pos + kLocalHeaderSize + nameLen + extraLen;
    uint64_t descriptor = 0;
    r.compressedSize = sizes.compressedSize;
    r.uncompressedSize = sizes.uncompressedSize;
    if ((r.flags & flagDataDescriptor) && r.compressedSize == 0) {
        if (!FindDescriptor(in, dataAt, r.compressedSize, descriptor, r.crc, r.uncompressedSize))
            return false;
    }
    r.localHeaderOffset = pos;
    std::string name;
    if (UnicodePathFromExtra(extra, rawName, name))
        std::replace(name.begin(), name.end(), '\\', '/');
    else
        name = DecodeEntryName(rawName, r.flags, r.Host());
    r.SetText(rawName, name, RemoveExtraBlocks(extra, extraZip64), {});
    if (!name.empty() && name.back() == '/')
        r.externalAttr = 0x10; // the DOS folder attribute, as a DOS writer would have put it
    if (dataAt > UINT64_MAX - r.compressedSize)
        return false;
    next = dataAt + r.compressedSize;
    if (!descriptor && (r.flags & flagDataDescriptor))
        descriptor = MatchingDescriptorLength(in, next, r);
    next += descriptor;
    return true;
}

} // namespace

LocalHeaderWalk WalkLocalHeaders(const ReadAtFn& readAt, uint64_t fileSize, uint64_t limit)
{
    LocalHeaderWalk walk;
    limit = std::min(limit, fileSize);
    const Reader in(readAt, limit);
    // The first header: at the start, after a spanning marker, or after a stub in front.
    std::optional<uint64_t> first;
    if (in.Signature(0, sigLocalHeader))
        first = 0;
    else if ((in.Signature(0, sigDataDescriptor) || in.Signature(0, sigSplitMarker)) && in.Signature(4, sigLocalHeader))
        first = 4;
    else
        first = in.Find(0, [](uint64_t, const uint8_t* p, size_t avail) {
            return avail >= 4 && GetLE32(p) == sigLocalHeader;
        });
    if (!first)
        return walk;
    uint64_t pos = *first;
    for (;;) {
        CentralRecord r;
        uint64_t next = 0;
        if (!ReadEntry(in, pos, r, next) || next > limit)
            break;
        walk.records.push_back(std::move(r));
        pos = next;
    }
    walk.end = pos;
    walk.endsAtDirectory = in.Signature(pos, sigCentralHeader);
    return walk;
}
