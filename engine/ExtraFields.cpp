// Parsing of the extra-field blocks of a central record: ZIP64, timestamps, WinZip AES, Unicode path.
#include "ExtraFields.h"

#include "ByteOrder.h"
#include "NameEncoding.h"
#include "ZipRecords.h"

#include <zlib.h>

std::vector<ExtraBlock> SplitExtra(std::string_view extra)
{
    std::vector<ExtraBlock> blocks;
    size_t pos = 0;
    while (extra.size() - pos >= 4) {
        const uint16_t id = GetLE16(extra.data() + pos);
        const size_t len = GetLE16(extra.data() + pos + 2);
        if (len > extra.size() - pos - 4)
            break;
        blocks.push_back({id, extra.substr(pos + 4, len)});
        pos += 4 + len;
    }
    return blocks;
}

std::optional<std::string_view> FindExtraBlock(std::string_view extra, uint16_t id)
{
    size_t pos = 0;
    while (extra.size() - pos >= 4) {
        const size_t len = GetLE16(extra.data() + pos + 2);
        if (len > extra.size() - pos - 4)
            break;
        if (GetLE16(extra.data() + pos) == id)
            return extra.substr(pos + 4, len);
        pos += 4 + len;
    }
    return std::nullopt;
}

std::string RemoveExtraBlocks(std::string_view extra, uint16_t id)
{
    std::string out;
    out.reserve(extra.size());
    size_t pos = 0;
    while (extra.size() - pos >= 4) {
        const size_t len = GetLE16(extra.data() + pos + 2);
        if (len > extra.size() - pos - 4)
            break;
        if (GetLE16(extra.data() + pos) != id)
            out.append(extra.substr(pos, 4 + len));
        pos += 4 + len;
    }
    out.append(extra.substr(pos));
    return out;
}

void ApplyZip64Extra(std::string_view extra, Zip64Fields& fields)
{
    const std::optional<std::string_view> block = FindExtraBlock(extra, extraZip64);
    if (!block)
        return;
    const std::string_view d = *block;
    size_t pos = 0;
    auto take64 = [&](uint64_t& field) {
        if (field != 0xFFFFFFFFu)
            return;
        if (d.size() - pos < 8) {
            pos = d.size();
            return;
        }
        field = GetLE64(d.data() + pos);
        pos += 8;
    };
    take64(fields.uncompressedSize);
    take64(fields.compressedSize);
    take64(fields.localHeaderOffset);
    if (fields.diskStart == 0xFFFF && d.size() - pos >= 4)
        fields.diskStart = GetLE32(d.data() + pos);
}

int64_t UtcModTimeFromExtra(std::string_view extra)
{
    // The most precise first: Windows writers' NTFS times, then the Unix fields, newest form first.
    if (const std::optional<std::string_view> ntfs = FindExtraBlock(extra, extraNtfs); ntfs && ntfs->size() >= 4) {
        // Reserved 4 bytes, then tagged attributes; tag 1 holds mtime, atime, ctime as FILETIMEs.
        const std::string_view d = *ntfs;
        size_t pos = 4;
        while (d.size() - pos >= 4) {
            const uint16_t tag = GetLE16(d.data() + pos);
            const size_t len = GetLE16(d.data() + pos + 2);
            if (len > d.size() - pos - 4)
                break;
            if (tag == 1 && len >= 8) {
                const uint64_t fileTime = GetLE64(d.data() + pos + 4); // 100 ns ticks since 1601-01-01 UTC
                constexpr int64_t kEpochDelta = 11644473600; // seconds from 1601 to 1970
                return static_cast<int64_t>(fileTime / 10000000u) - kEpochDelta;
            }
            pos += 4 + len;
        }
    }
    // The central copy of 0x5455 holds at most the modification time, and only when flag bit 0 says so.
    if (const std::optional<std::string_view> ut = FindExtraBlock(extra, extraExtTimestamp);
        ut && ut->size() >= 5 && (static_cast<uint8_t>((*ut)[0]) & 1))
        return static_cast<int64_t>(GetLE32(ut->data() + 1)); // unsigned: reaches past 2038
    // Old Info-ZIP Unix field: access time, then modification time (uid and gid follow in the local copy).
    if (const std::optional<std::string_view> ux = FindExtraBlock(extra, extraInfoZipUnix1); ux && ux->size() >= 8)
        return static_cast<int64_t>(GetLE32(ux->data() + 4));
    return -1;
}

uint16_t AesMethodFromExtra(std::string_view extra)
{
    const std::optional<std::string_view> aes = FindExtraBlock(extra, extraWinZipAes);
    // vendor version (2), vendor id "AE" (2), strength (1), actual method (2)
    if (!aes || aes->size() < 7)
        return 0;
    return GetLE16(aes->data() + 5);
}

bool AesFromExtra(std::string_view extra, AesExtra& out)
{
    const std::optional<std::string_view> aes = FindExtraBlock(extra, extraWinZipAes);
    if (!aes || aes->size() < 7 || aes->substr(2, 2) != "AE")
        return false;
    out.vendorVersion = GetLE16(aes->data());
    out.strength = static_cast<uint8_t>((*aes)[4]);
    out.actualMethod = GetLE16(aes->data() + 5);
    return true;
}

std::string AesExtraBlock(const AesExtra& aes)
{
    const auto lo = [](uint16_t v) { return static_cast<char>(v & 0xFF); };
    const auto hi = [](uint16_t v) { return static_cast<char>(v >> 8); };
    return std::string{lo(extraWinZipAes), hi(extraWinZipAes), 7, 0, lo(aes.vendorVersion), hi(aes.vendorVersion), 'A',
                       'E', static_cast<char>(aes.strength), lo(aes.actualMethod), hi(aes.actualMethod)};
}

bool UnicodePathFromExtra(std::string_view extra, std::string_view rawName, std::string& utf8Out)
{
    const std::optional<std::string_view> up = FindExtraBlock(extra, extraUnicodePath);
    // version (1) = 1, CRC-32 of the stored name (4), the name in UTF-8
    if (!up || up->size() < 5 || static_cast<uint8_t>((*up)[0]) != 1)
        return false;
    const uint32_t storedCrc = GetLE32(up->data() + 1);
    const uint32_t nameCrc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(rawName.data()), static_cast<uInt>(rawName.size())));
    // The field is stale when a tool renamed the entry without updating it.
    if (storedCrc != nameCrc)
        return false;
    const std::string_view name = up->substr(5);
    if (name.empty() || !IsValidUtf8(name))
        return false;
    utf8Out.assign(name);
    return true;
}

int64_t CentralRecord::UtcModTime() const { return UtcModTimeFromExtra(Extra()); }

uint16_t CentralRecord::AesActualMethod() const { return AesMethodFromExtra(Extra()); }
