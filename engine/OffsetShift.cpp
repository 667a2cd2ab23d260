// Making an archive's stored offsets right for bytes put in front of its file (OffsetShift.h).
#include "OffsetShift.h"

#include "ByteOrder.h"
#include "ExtraFields.h"
#include "RecordWriter.h"
#include "ZipException.h"

#include <cerrno>
#include <optional>

namespace {

// As the engine reads archives when it opens them.
constexpr size_t kSearchBuffer = 65536;

std::string ReadBytes(const ReadAtFn& readAt, uint64_t offset, size_t size, const std::string& path)
{
    std::string bytes(size, '\0');
    if (!ReadExactly(readAt, UINT64_MAX, offset, bytes.data(), size))
        CZipException::Throw(CZipException::badZipFile, path);
    return bytes;
}

[[noreturn]] void ThrowPast4GiB(const std::string& path)
{
    CZipException::Throw(CZipException::generic, path, EFBIG, ZipDetail::offsetPast4GiB);
}

// A 32-bit field at p moved to value; the sentinel when ZIP64 records carry the value instead.
void Put32(uint8_t* p, uint64_t value, bool zip64Holds, const std::string& path)
{
    if (value >= kMax32 && !zip64Holds)
        ThrowPast4GiB(path);
    PutLE32(p, value >= kMax32 ? kMax32 : static_cast<uint32_t>(value));
}

// The local-header offset of each central record, moved by `move`: the 32-bit field, or the ZIP64 field's
// when the 32-bit one is the sentinel (there it follows the sizes whose 32-bit fields are sentinels too).
void MoveLocalOffsets(std::string& dir, size_t records, uint64_t move, const std::string& path)
{
    size_t pos = 0, seen = 0;
    while (pos < dir.size()) {
        auto* h = reinterpret_cast<uint8_t*>(dir.data() + pos);
        if (dir.size() - pos < kCentralHeaderSize || GetLE32(h) != sigCentralHeader)
            CZipException::Throw(CZipException::badZipFile, path);
        const size_t nameLen = GetLE16(h + kCentralNameLengthAt), extraLen = GetLE16(h + kCentralExtraLengthAt);
        const size_t varLen = nameLen + extraLen + GetLE16(h + kCentralCommentLengthAt);
        if (varLen > dir.size() - pos - kCentralHeaderSize)
            CZipException::Throw(CZipException::badZipFile, path);
        const uint32_t offset32 = GetLE32(h + kCentralLocalOffsetAt);
        if (offset32 != kMax32) {
            Put32(h + kCentralLocalOffsetAt, offset32 + move, false, path);
        } else {
            const std::string_view extra(dir.data() + pos + kCentralHeaderSize + nameLen, extraLen);
            const size_t skip = (GetLE32(h + kCentralUncompressedSizeAt) == kMax32 ? 8 : 0) +
                                (GetLE32(h + kCentralCompressedSizeAt) == kMax32 ? 8 : 0);
            // The first ZIP64 field is the one read, so it is the one moved.
            const std::optional<std::string_view> block = FindExtraBlock(extra, extraZip64);
            if (!block || block->size() < skip + 8)
                CZipException::Throw(CZipException::badZipFile, path);
            char* field = dir.data() + (block->data() - dir.data()) + skip; // the view is into dir
            PutLE64(field, GetLE64(field) + move);
        }
        pos += kCentralHeaderSize + varLen;
        ++seen;
    }
    if (seen != records)
        CZipException::Throw(CZipException::badZipFile, path);
}

} // namespace

std::vector<BytePatch> OffsetShiftPatches(const ReadAtFn& readAt, uint64_t fileSize, uint64_t shift,
                                          const std::string& pathForErrors)
{
    EndRecordPlaces places;
    const CentralDirectory cd = ReadCentralDirectory(readAt, fileSize, kSearchBuffer, pathForErrors, &places);
    std::vector<BytePatch> patches;

    // Stored offsets plus the reader's bias are where the local headers really are.
    BytePatch dir{cd.cdOffset, ReadBytes(readAt, cd.cdOffset, static_cast<size_t>(cd.cdSize), pathForErrors)};
    MoveLocalOffsets(dir.bytes, cd.records.size(), cd.bias + shift, pathForErrors);
    patches.push_back(std::move(dir));

    // An empty directory gets offset 0, as an empty archive of its own has: unzip and 7-Zip find no directory
    // at any other offset when it holds no records.
    const uint64_t newDirectoryOffset = cd.records.empty() ? 0 : cd.cdOffset + shift;
    if (places.zip64) {
        BytePatch end64{places.zip64End + kZip64EndDirectoryOffsetAt, std::string(8, '\0')};
        PutLE64(end64.bytes.data(), newDirectoryOffset);
        patches.push_back(std::move(end64));
        BytePatch locator{places.zip64Locator + kZip64LocatorEndOffsetAt, std::string(8, '\0')};
        PutLE64(locator.bytes.data(), places.zip64End + shift);
        patches.push_back(std::move(locator));
    }
    BytePatch end{places.endRecord + kEndDirectoryOffsetAt,
                  ReadBytes(readAt, places.endRecord + kEndDirectoryOffsetAt, 4, pathForErrors)};
    // A sentinel already there stays: the ZIP64 end record holds the value.
    if (GetLE32(end.bytes.data()) != kMax32)
        Put32(reinterpret_cast<uint8_t*>(end.bytes.data()), newDirectoryOffset, places.zip64, pathForErrors);
    patches.push_back(std::move(end));
    return patches;
}
