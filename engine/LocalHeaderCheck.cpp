// Comparing an entry's local header with its central record.
#include "LocalHeaderCheck.h"

#include "ReadWindow.h"
#include "ByteOrder.h"
#include "ExtraFields.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace {

std::string Hex(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// The UTF-8 name of a header's Unicode path field, when it has one. With such a field the stored bytes are
// only a stand-in for older readers, and writers fill the two headers' stand-ins differently ("xx" in one,
// code page 437 in the other).
std::optional<std::string> UnicodeNameOf(std::string_view extra)
{
    for (const ExtraBlock& b : SplitExtra(extra))
        if (b.id == extraUnicodePath && b.data.size() > 5 && static_cast<uint8_t>(b.data[0]) == 1)
            return std::string(b.data.substr(5));
    return std::nullopt;
}

// Whether the two headers name different entries: by their Unicode names when both have one, by the stored
// bytes when neither has; a header with one and a header without cannot be compared.
bool NamesDiffer(const std::string& localRaw, std::string_view localExtra, const CentralRecord& r)
{
    const std::optional<std::string> local = UnicodeNameOf(localExtra), central = UnicodeNameOf(r.Extra());
    if (local && central) return *local != *central;
    if (local || central) return false;
    return localRaw != r.RawName();
}

} // namespace

std::string LocalHeaderDisagreement(ReadWindow& in, const CentralRecord& r)
{
    uint8_t h[kLocalHeaderSize];
    if (in.ReadAt(r.localHeaderOffset, h, sizeof h) != sizeof h || GetLE32(h) != sigLocalHeader)
        return "no local header where the central directory puts it";
    const uint16_t flags = GetLE16(h + 6);
    const uint16_t method = GetLE16(h + 8);
    const uint32_t crc = GetLE32(h + 14);
    Zip64Fields local;
    local.compressedSize = GetLE32(h + 18);
    local.uncompressedSize = GetLE32(h + 22);
    const size_t nameLen = GetLE16(h + 26);
    const size_t extraLen = GetLE16(h + 28);
    std::string name(nameLen, '\0'), extra(extraLen, '\0');
    if (in.ReadAt(r.localHeaderOffset + kLocalHeaderSize, name.data(), nameLen) != nameLen ||
        in.ReadAt(r.localHeaderOffset + kLocalHeaderSize + nameLen, extra.data(), extraLen) != extraLen)
        return "the local header runs past the end of the archive";

    if (NamesDiffer(name, extra, r)) return "the local header names it '" + name + "'";
    if (method != r.method)
        return "the local header gives method " + std::to_string(method) + ", the central directory " +
               std::to_string(r.method);
    if (flags & flagDataDescriptor) return {}; // CRC and sizes follow the data
    if (crc != r.crc) return "the local header gives CRC " + Hex(crc) + ", the central directory " + Hex(r.crc);
    ApplyZip64Extra(extra, local);
    if (local.compressedSize != r.compressedSize || local.uncompressedSize != r.uncompressedSize)
        return "the local header gives sizes " + std::to_string(local.compressedSize) + "/" +
               std::to_string(local.uncompressedSize) + ", the central directory " + std::to_string(r.compressedSize) +
               "/" + std::to_string(r.uncompressedSize);
    return {};
}
