// Reading the central directory from small archives built byte by byte: layouts other tools write,
// name decoding, extra fields, hostile input, and the DOS time conversion.
#include "CentralDirectoryReader.h"
#include "DosTime.h"
#include "ExtraFields.h"
#include "ZipException.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Checks the central directory reader, the helpers for names and extra fields, and the DOS time
// conversion, all on bytes built in memory. A FixtureArchive describes a layout, Build turns it
// into bytes along with the positions of the directory and the end record, and Read passes them to
// the reader through a callback. Tests for broken input patch single header fields of a good
// archive at fixed offsets. The callback refers to the caller's string, which therefore has to
// outlive the read. The time tests depend on the process time zone, which one of them changes and
// puts back.
void Put16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
// Low half first: 0x04034b50 becomes the bytes 50 4b 03 04, the "PK\3\4" of a local header. The
// Put functions overwrite in place and do not grow the string, so the bytes have to exist already.
void Put32(std::string& s, size_t at, uint32_t v)
{
    Put16(s, at, static_cast<uint16_t>(v));
    Put16(s, at + 2, static_cast<uint16_t>(v >> 16));
}
void Put64(std::string& s, size_t at, uint64_t v)
{
    Put32(s, at, static_cast<uint32_t>(v));
    Put32(s, at + 4, static_cast<uint32_t>(v >> 32));
}
std::string Le16(uint16_t v) { std::string s(2, '\0'); Put16(s, 0, v); return s; }
std::string Le32(uint32_t v) { std::string s(4, '\0'); Put32(s, 0, v); return s; }
std::string Le64(uint64_t v) { std::string s(8, '\0'); Put64(s, 0, v); return s; }

// Id, length, data: 0xCAFE with "kept" gives FE CA 04 00 and the four letters. The length has 16
// bits, so data has to stay below 65536 bytes.
std::string ExtraBlockBytes(uint16_t id, const std::string& data) { return Le16(id) + Le16(static_cast<uint16_t>(data.size())) + data; }

uint32_t Crc(const std::string& s) { return crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())); }

struct FixtureEntry {
    // Lets a test write an entry as a short brace list; comment and zip64Mask are set afterwards
    // by the few tests that need them.
    FixtureEntry(std::string n, std::string d, uint16_t f = 0, uint8_t h = hostUnix, std::string ce = {})
        : name(std::move(n)), data(std::move(d)), flags(f), host(h), centralExtra(std::move(ce))
    {
    }
    std::string name;
    std::string data;
    uint16_t flags = 0;
    uint8_t host = hostUnix;
    // Goes into the central record only, after the ZIP64 block if there is one. The local header
    // is built with no extra field.
    std::string centralExtra;
    std::string comment;
    int zip64Mask = 0; // 1 uncompressed size, 2 compressed size, 4 local header offset go to the 0x0001 block
};

struct FixtureArchive {
    std::vector<FixtureEntry> entries;
    std::string prefix;          // bytes in front (a self-extractor stub)
    bool offsetsCountPrefix = false; // true: offsets adjusted for the prefix (zip -A)
    std::string comment;
    std::string trailing;        // junk after the end record
    bool zip64End = false;       // ZIP64 end record + locator, classic fields set to their sentinels
    std::vector<size_t> cdOrder; // order of the central records (default: entry order)
    uint16_t declaredCount = 0xFFFF; // 0xFFFF: the real count
};

// Positions of interest in a built archive.
struct Built {
    std::string bytes;
    // Real positions in bytes, with the prefix counted, whatever offsetsCountPrefix says about the
    // offsets stored inside the archive.
    size_t cdStart = 0;
    size_t endRecord = 0;
};

Built Build(const FixtureArchive& a)
{
    Built b;
    std::string body;
    std::vector<uint64_t> offsets;
    // Added to the stored offsets only. With an uncounted prefix of 300 bytes the first entry is
    // recorded at 0 but lies at 300.
    const uint64_t base = a.offsetsCountPrefix ? a.prefix.size() : 0;
    for (const FixtureEntry& e : a.entries) {
        offsets.push_back(base + body.size());
        // Method 0 is stored, which is why the same size is written twice. The date 0x21 is 1 << 5
        // | 1, the first of January 1980.
        body += Le32(sigLocalHeader) + Le16(20) + Le16(e.flags) + Le16(0) + Le16(0) + Le16(0x21) + Le32(Crc(e.data)) +
                Le32(static_cast<uint32_t>(e.data.size())) + Le32(static_cast<uint32_t>(e.data.size())) +
                Le16(static_cast<uint16_t>(e.name.size())) + Le16(0) + e.name + e.data;
    }
    std::string cd;
    std::vector<size_t> order = a.cdOrder;
    if (order.empty())
        for (size_t i = 0; i < a.entries.size(); ++i)
            order.push_back(i);
    for (size_t i : order) {
        const FixtureEntry& e = a.entries[i];
        // The ZIP64 block holds just the values whose 32-bit field is set to 0xFFFFFFFF, always in
        // the order uncompressed size, compressed size, offset. The three lines below must keep
        // that order. Mask 4 alone gives a block with 8 bytes of data, the offset.
        std::string z64;
        uint32_t usize = static_cast<uint32_t>(e.data.size()), csize = usize, lho = static_cast<uint32_t>(offsets[i]);
        if (e.zip64Mask & 1) { z64 += Le64(e.data.size()); usize = 0xFFFFFFFF; }
        if (e.zip64Mask & 2) { z64 += Le64(e.data.size()); csize = 0xFFFFFFFF; }
        if (e.zip64Mask & 4) { z64 += Le64(offsets[i]); lho = 0xFFFFFFFF; }
        const std::string extra = (e.zip64Mask ? ExtraBlockBytes(extraZip64, z64) : std::string()) + e.centralExtra;
        // The version made by carries the host system in its high byte, and the reader uses it
        // when it decodes names.
        cd += Le32(sigCentralHeader) + Le16(static_cast<uint16_t>(e.host << 8 | 30)) + Le16(20) + Le16(e.flags) +
              Le16(0) + Le16(0) + Le16(0x21) + Le32(Crc(e.data)) + Le32(csize) + Le32(usize) +
              Le16(static_cast<uint16_t>(e.name.size())) + Le16(static_cast<uint16_t>(extra.size())) +
              Le16(static_cast<uint16_t>(e.comment.size())) + Le16(0) + Le16(0) + Le32(0) + Le32(lho) + e.name + extra +
              e.comment;
    }
    const uint64_t cdOffset = base + body.size();
    // The cast keeps the low 16 bits, so 65537 entries are recorded as 1, as in the test of the
    // wrapped count.
    const uint16_t count = a.declaredCount == 0xFFFF ? static_cast<uint16_t>(a.entries.size()) : a.declaredCount;
    std::string tail;
    if (a.zip64End) {
        // Counted from the same base as the directory offset, so with an uncounted prefix the
        // locator too points too far forward in the file.
        const uint64_t z64EndOffset = cdOffset + cd.size();
        // 44 is the size of the rest of the record: 56 bytes less the 4 of the signature and the 8
        // of this field.
        tail += Le32(sigZip64EndOfCentralDir) + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) + Le64(count) +
                Le64(count) + Le64(cd.size()) + Le64(cdOffset);
        tail += Le32(sigZip64Locator) + Le32(0) + Le64(z64EndOffset) + Le32(1);
    }
    b.cdStart = a.prefix.size() + body.size();
    // Has to be taken here, while tail holds at most the ZIP64 records and the classic end record
    // is not yet appended.
    b.endRecord = b.cdStart + cd.size() + tail.size();
    const bool z = a.zip64End;
    // With ZIP64 records the counts, size and offset hold their sentinels, which send the reader
    // to the 64-bit values.
    tail += Le32(sigEndOfCentralDir) + Le16(0) + Le16(0) + Le16(z ? 0xFFFF : count) + Le16(z ? 0xFFFF : count) +
            Le32(z ? 0xFFFFFFFF : static_cast<uint32_t>(cd.size())) + Le32(z ? 0xFFFFFFFF : static_cast<uint32_t>(cdOffset)) +
            Le16(static_cast<uint16_t>(a.comment.size())) + a.comment;
    b.bytes = a.prefix + body + cd + tail + a.trailing;
    return b;
}

ReadAtFn Reader(const std::string& bytes)
{
    // Acts like a file read: short at the end and 0 past it. For 100 bytes, a read of 20 at offset
    // 90 returns 10. The check above keeps the subtraction from wrapping.
    return [&bytes](uint64_t offset, void* buf, size_t size) -> size_t {
        if (offset >= bytes.size())
            return 0;
        const size_t n = std::min<size_t>(size, bytes.size() - offset);
        std::memcpy(buf, bytes.data() + offset, n);
        return n;
    };
}

// searchBuffer is the chunk size for finding the end record; the test of the longest comment makes
// it very small.
CentralDirectory Read(const std::string& bytes, size_t searchBuffer = 32768)
{
    return ReadCentralDirectory(Reader(bytes), bytes.size(), searchBuffer, "test.zip");
}

// 0 means the read went through. An exception of another type is not caught and fails the test.
int ErrorCode(const std::string& bytes)
{
    try {
        Read(bytes);
    } catch (const CZipException& e) {
        return e.m_iCause;
    }
    return 0;
}

// Several tests rely on these lengths: the names have 9 and 14 bytes, the contents 3 and 11.
FixtureArchive TwoFiles()
{
    FixtureArchive a;
    a.entries = {{"first.txt", "one"}, {"dir/second.txt", "second file"}};
    return a;
}

std::vector<std::string> Names(const CentralDirectory& d)
{
    std::vector<std::string> names;
    for (const CentralRecord& r : d.records)
        names.emplace_back(r.Name());
    return names;
}

// Tells whether an offset the reader returned is a real position in the file, with any data in
// front already counted in.
bool HasLocalHeaderAt(const std::string& bytes, uint64_t offset)
{
    return offset + 4 <= bytes.size() && bytes.compare(offset, 4, "PK\x03\x04") == 0;
}

} // namespace

// --- layouts written by other tools ---

TEST(CentralDirectoryReader, ReadsRecordsInTheOrderOfTheirData)
{
    FixtureArchive a = TwoFiles();
    a.entries.push_back({"third", "3"});
    // The directory lists third, first.txt, dir/second.txt, while the data lies in the order of
    // entries. The records have to come back in the order of the data.
    a.cdOrder = {2, 0, 1};
    const Built b = Build(a);
    const CentralDirectory d = Read(b.bytes);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"first.txt", "dir/second.txt", "third"}));
    EXPECT_EQ(d.records[1].uncompressedSize, 11u);
    EXPECT_EQ(d.records[1].crc, Crc("second file"));
    EXPECT_EQ(d.cdOffset, b.cdStart);
    EXPECT_EQ(d.tailOffset, b.cdStart);
    EXPECT_EQ(d.bias, 0u);
}

TEST(CentralDirectoryReader, EmptyArchiveHasNoRecords)
{
    // The built bytes are gone after this statement. The callback copies into the reader's
    // buffers, so the result does not point into them.
    const CentralDirectory d = Read(Build(FixtureArchive{}).bytes);
    EXPECT_TRUE(d.records.empty());
    EXPECT_EQ(d.tailOffset, 0u);
}

TEST(CentralDirectoryReader, DataInFrontIsFoundWhetherOffsetsCountItOrNot)
{
    for (bool adjusted : {false, true}) {
        SCOPED_TRACE(adjusted ? "offsets adjusted" : "offsets not adjusted");
        FixtureArchive a = TwoFiles();
        // 17 bytes of script and 300 of filler: without adjusted offsets the bias has to be 317,
        // with them 0.
        a.prefix = std::string("#!/bin/sh\nexit 0\n") + std::string(300, '\x7f');
        a.offsetsCountPrefix = adjusted;
        const Built b = Build(a);
        const CentralDirectory d = Read(b.bytes);
        ASSERT_EQ(d.records.size(), 2u);
        EXPECT_EQ(d.bias, adjusted ? 0u : a.prefix.size());
        // The directory offset handed out is the real position in both layouts, not the value
        // stored in the end record.
        EXPECT_EQ(d.cdOffset, b.cdStart);
        for (const CentralRecord& r : d.records)
            EXPECT_TRUE(HasLocalHeaderAt(b.bytes, r.localHeaderOffset)) << r.Name();
    }
}

TEST(CentralDirectoryReader, TrailingJunkAfterTheEndRecordIsIgnored)
{
    for (const std::string& junk : {std::string("JUNK"), std::string(10240, '\0')}) {
        FixtureArchive a = TwoFiles();
        a.comment = "note";
        a.trailing = junk;
        const CentralDirectory d = Read(Build(a).bytes);
        EXPECT_EQ(d.records.size(), 2u);
        // The comment ends where its stated length of 4 says, so none of the junk is taken into
        // it.
        EXPECT_EQ(d.comment, "note");
    }
}

TEST(CentralDirectoryReader, DecoyEndRecordInTheCommentIsPassedOver)
{
    FixtureArchive decoy;
    decoy.entries = {{"decoy", "fake"}};
    FixtureArchive a = TwoFiles();
    a.comment = Build(decoy).bytes; // a whole archive inside the comment, its end record last in the file
    const CentralDirectory d = Read(Build(a).bytes);
    EXPECT_EQ(Names(d), (std::vector<std::string>{"first.txt", "dir/second.txt"}));
    EXPECT_EQ(d.comment, a.comment);
    EXPECT_EQ(d.bias, 0u);
}

TEST(CentralDirectoryReader, LocatorLookalikeBeforeACompleteEndRecordIsNotTakenForOne)
{
    // Bytes in front of the end record that look like a ZIP64 locator: one pointing nowhere, one claiming
    // other disks, one right behind a ZIP64 end record whose values lead nowhere. The classic fields are
    // complete, so these are data: the last entry's comment, or the data in front of an emptied directory.
    const std::string lookalikes[] = {
        Le32(sigZip64Locator) + Le32(0) + Le64(0xFFFFFFFFFFull) + Le32(1),
        Le32(sigZip64Locator) + Le32(3) + Le64(0) + Le32(4),
        Le32(sigZip64EndOfCentralDir) + Le64(44) + Le16(45) + Le16(45) + Le32(0) + Le32(0) + Le64(7) + Le64(7) +
            Le64(999) + Le64(5) + Le32(sigZip64Locator) + Le32(0) + Le64(0xFFFFFFFFFFull) + Le32(1),
    };
    for (const std::string& lookalike : lookalikes) {
        FixtureArchive a = TwoFiles();
        // The comment of the last record ends right in front of the end record, and a real locator
        // would sit there, in the 20 bytes before it.
        a.entries.back().comment = "ends like a locator " + lookalike;
        const CentralDirectory d = Read(Build(a).bytes);
        EXPECT_EQ(Names(d), (std::vector<std::string>{"first.txt", "dir/second.txt"}));
        EXPECT_EQ(d.records.back().Comment(), a.entries.back().comment);

        FixtureArchive emptied;
        // With no entries the directory is empty, so the prefix itself touches the end record and
        // its last 20 bytes stand where a locator would.
        emptied.prefix = "stub " + lookalike;
        EXPECT_TRUE(Read(Build(emptied).bytes).records.empty());
    }
}

TEST(CentralDirectoryReader, LongestCommentIsFoundWithSmallSearchChunks)
{
    FixtureArchive a = TwoFiles();
    // The most a 16-bit length can state. The end record then starts 22 + 65535 = 65557 bytes
    // before the end of the file.
    a.comment.assign(65535, 'c');
    // 7 bytes are less than the 22 of an end record and may split its 4-byte signature, so the
    // search has to find matches across chunk borders.
    for (size_t chunk : {size_t(32768), size_t(1024), size_t(7)}) {
        const CentralDirectory d = Read(Build(a).bytes, chunk);
        EXPECT_EQ(d.records.size(), 2u) << chunk;
        EXPECT_EQ(d.comment.size(), 65535u);
    }
}

TEST(CentralDirectoryReader, CommentRunningPastTheEndIsCut)
{
    FixtureArchive a = TwoFiles();
    a.comment = "a comment cut short";
    std::string bytes = Build(a).bytes;
    // Takes off " short", 6 of the 19 bytes, while the length field still says 19. The fixed part
    // of the end record stays whole; cutting into that is refused in
    // BrokenArchivesAreRefusedWithTheirCode.
    bytes.resize(bytes.size() - 6);
    EXPECT_EQ(Read(bytes).comment, "a comment cut");
}

TEST(CentralDirectoryReader, EntryCommentsAreKept)
{
    FixtureArchive a = TwoFiles();
    a.entries[1].comment = "entry note";
    EXPECT_EQ(Read(Build(a).bytes).records[1].Comment(), "entry note");
}

TEST(CentralDirectoryReader, Zip64EndRecordsAndExtraFieldAreRead)
{
    FixtureArchive a = TwoFiles();
    a.zip64End = true;
    // All three values move to the block, 24 bytes of data, so the sizes checked below can only
    // come from there.
    a.entries[0].zip64Mask = 1 | 2 | 4;
    a.entries[1].zip64Mask = 4; // only the offset is in the block: it is the block's first field
    a.entries[1].centralExtra = ExtraBlockBytes(0xCAFE, "kept");
    for (bool withPrefix : {false, true}) {
        SCOPED_TRACE(withPrefix ? "with data in front" : "plain");
        FixtureArchive v = a;
        if (withPrefix)
            v.prefix = std::string(1000, 'S');
        const Built b = Build(v);
        const CentralDirectory d = Read(b.bytes);
        ASSERT_EQ(d.records.size(), 2u);
        EXPECT_EQ(d.records[0].uncompressedSize, 3u);
        EXPECT_EQ(d.records[0].compressedSize, 3u);
        EXPECT_EQ(d.records[1].uncompressedSize, 11u);
        for (const CentralRecord& r : d.records)
            EXPECT_TRUE(HasLocalHeaderAt(b.bytes, r.localHeaderOffset)) << r.Name();
        // Once its values are taken over, the ZIP64 block is dropped from the extra field. Other
        // blocks, like 0xCAFE, stay byte for byte.
        EXPECT_EQ(d.records[0].Extra(), "");
        EXPECT_EQ(d.records[1].Extra(), ExtraBlockBytes(0xCAFE, "kept"));
        EXPECT_EQ(d.cdOffset, b.cdStart);
    }
}

TEST(CentralDirectoryReader, ClassicCountWrapsPast65535Entries)
{
    FixtureArchive a;
    for (int i = 0; i < 65537; ++i)
        a.entries.push_back({"f" + std::to_string(i), ""});
    const CentralDirectory d = Read(Build(a).bytes); // the 16-bit count says 1
    EXPECT_EQ(d.records.size(), 65537u);
    // The last name shows that the directory was read to its end and not just for the one record
    // stated.
    EXPECT_EQ(d.records.back().Name(), "f65536");
}

// --- names and extra fields ---

TEST(CentralDirectoryReader, NamesAreDecodedToUtf8)
{
    struct Case { const char* raw; uint16_t flags; uint8_t host; const char* expected; };
    const Case cases[] = {
        {"caf\xc3\xa9.txt", flagUtf8, hostMsDos, "caf\xc3\xa9.txt"},     // flagged UTF-8
        {"\xe4\xb8\x96\xe7\x95\x8c", 0, hostUnix, "\xe4\xb8\x96\xe7\x95\x8c"}, // unflagged but valid UTF-8
        {"caf\x82.txt", 0, hostMsDos, "caf\xc3\xa9.txt"},               // CP437 0x82 = é
        {"\x81\x9c\xe1", 0, hostNtfs, "\xc3\xbc\xc2\xa3\xc3\x9f"},     // ü £ ß
        {"bad\xff", flagUtf8, hostMsDos, "bad\xc2\xa0"},                // flagged but invalid: CP437
        {"a\\b\\c.txt", 0, hostMsDos, "a/b/c.txt"},                      // Windows separators
        {"a\\b\\c.txt", 0, hostNtfs, "a/b/c.txt"},
        {"a\\b.txt", 0, hostUnix, "a\\b.txt"},                           // a backslash is a name byte on Unix
        {"a\\b.txt", 0, hostOsx, "a\\b.txt"},
    };
    // Valid UTF-8 is kept with or without the flag, and other bytes are read as CP437, even when
    // flagged: 0xFF becomes the no-break space C2 A0. Backslashes turn into slashes only for the
    // MS-DOS and NTFS hosts.
    for (const Case& c : cases)
        EXPECT_EQ(DecodeEntryName(c.raw, c.flags, c.host), c.expected) << c.raw;
}

TEST(CentralDirectoryReader, UnicodePathFieldIsUsedOnlyWhenItsCrcMatches)
{
    const std::string raw = "caf\x82.txt";
    const std::string unicodeName = "caf\xc3\xa9-unicode.txt";
    // A version byte of 1, the CRC of the stored name, then the UTF-8 name. The CRC ties the field
    // to one name, so it no longer counts once a tool has renamed the entry without updating it.
    auto field = [&](uint32_t crc) { return ExtraBlockBytes(extraUnicodePath, std::string(1, '\1') + Le32(crc) + unicodeName); };

    std::string out;
    EXPECT_TRUE(UnicodePathFromExtra(field(Crc(raw)), raw, out));
    EXPECT_EQ(out, unicodeName);
    EXPECT_FALSE(UnicodePathFromExtra(field(Crc(raw) ^ 1), raw, out));

    FixtureArchive a;
    a.entries = {{raw, "x", 0, hostMsDos, field(Crc(raw))}, {raw + "2", "y", 0, hostMsDos, field(Crc(raw))}};
    const CentralDirectory d = Read(Build(a).bytes);
    EXPECT_EQ(d.records[0].Name(), unicodeName);
    EXPECT_EQ(d.records[1].Name(), "caf\xc3\xa9.txt2"); // stale field: the stored name is decoded
    // The raw name stays available beside the decoded one, with its 0x82 byte unchanged.
    EXPECT_EQ(d.records[1].RawName(), raw + "2");
}

TEST(CentralDirectoryReader, TimestampAndAesFieldsAreRecorded)
{
    FixtureArchive a = TwoFiles();
    // Flag bits 0 and 1 announce a modification and an access time, but a central record carries
    // only the first, so four bytes of time have to be enough.
    a.entries[0].centralExtra = ExtraBlockBytes(extraExtTimestamp, std::string(1, '\3') + Le32(1700000000));
    // Vendor version 2, the letters AE, strength 3 for 256 bits, and 8, the deflate method used
    // beneath the encryption.
    a.entries[1].centralExtra = ExtraBlockBytes(extraWinZipAes, Le16(2) + "AE" + std::string(1, '\3') + Le16(8));
    const CentralDirectory d = Read(Build(a).bytes);
    EXPECT_EQ(d.records[0].UtcModTime(), 1700000000);
    EXPECT_EQ(d.records[0].AesActualMethod(), 0);
    // -1 stands for no time in the extra field, whereas an entry without an AES block reports
    // method 0.
    EXPECT_EQ(d.records[1].UtcModTime(), -1);
    EXPECT_EQ(d.records[1].AesActualMethod(), 8);
}

TEST(CentralDirectoryReader, NtfsTimeComesBeforeTheExtendedTimestamp)
{
    // NTFS counts steps of 100 ns from 1601: the Unix seconds plus the 11644473600 between 1601
    // and 1970, times ten million.
    const uint64_t fileTime = (1700000000ull + 11644473600ull) * 10000000ull;
    // Four reserved bytes, then attribute 1 with 24 bytes of data: the modification, access and
    // creation times, of which only the first is set.
    const std::string ntfs = ExtraBlockBytes(extraNtfs, Le32(0) + Le16(1) + Le16(24) + Le64(fileTime) + Le64(0) + Le64(0));
    EXPECT_EQ(UtcModTimeFromExtra(ntfs), 1700000000);
    const std::string ut = ExtraBlockBytes(extraExtTimestamp, std::string(1, '\1') + Le32(1600000000));
    EXPECT_EQ(UtcModTimeFromExtra(ut), 1600000000);
    EXPECT_EQ(UtcModTimeFromExtra(ntfs + ut), 1700000000);
    // The NTFS time wins by its kind and not by coming first in the field.
    EXPECT_EQ(UtcModTimeFromExtra(ut + ntfs), 1700000000);
}

TEST(CentralDirectoryReader, BrokenExtraBlocksAreKeptAsBytes)
{
    // A block whose length runs past the end (padding, a truncated field) is not a block.
    const std::string z64 = ExtraBlockBytes(extraZip64, Le64(7));
    // Bears the id of the extended timestamp and claims 40 bytes but has only 2. It has to survive
    // the removal of another block unchanged, and must not be read as a time.
    const std::string tail = Le16(0x5455) + Le16(40) + "xy";
    EXPECT_EQ(RemoveExtraBlocks(z64 + tail, extraZip64), tail);
    EXPECT_EQ(SplitExtra(z64 + tail).size(), 1u);
    EXPECT_EQ(UtcModTimeFromExtra(tail), -1);
}

// --- hostile and broken input ---

TEST(CentralDirectoryReader, BrokenArchivesAreRefusedWithTheirCode)
{
    const Built good = Build(TwoFiles());
    const size_t eocd = good.endRecord;
    // Each patch works on its own copy, so the cases do not add up and good stays whole.
    auto patched = [&](auto patch) { std::string s = good.bytes; patch(s); return s; };

    struct Case { const char* what; std::string bytes; int code; };
    const Case cases[] = {
        {"empty file", "", CZipException::cdirNotFound},
        {"shorter than an end record", "PK\x05\x06", CZipException::cdirNotFound},
        {"no end record", std::string(5000, 'x'), CZipException::cdirNotFound},
        {"end record cut off", good.bytes.substr(0, good.bytes.size() - 1), CZipException::cdirNotFound},
        {"multi-disk", patched([&](std::string& s) { Put16(s, eocd + 4, 1); Put16(s, eocd + 6, 1); }), CZipException::badZipFile},
        {"ZIP64 locator without its record", patched([&](std::string& s) {
             // Sentinels in the end record, a locator pointing at nothing right before it.
             std::string tail = s.substr(eocd);
             // Offset 10 is the total entry count and 12 the directory size. Their sentinels say
             // that ZIP64 records are needed, so here a locator leading nowhere is an error; with
             // complete classic fields it is passed over as data.
             Put16(tail, 10, 0xFFFF);
             Put32(tail, 12, 0xFFFFFFFF);
             s = s.substr(0, eocd) + Le32(sigZip64Locator) + Le32(0) + Le64(0xFFFFFFFFFFull) + Le32(1) + tail;
         }), CZipException::badZipFile},
        {"no entry anywhere", Le32(sigCentralHeader) + std::string(60, 'x') + Le32(sigEndOfCentralDir) + Le16(0) +
                                  Le16(0) + Le16(1) + Le16(1) + Le32(46) + Le32(0) + Le16(0),
         CZipException::badZipFile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorCode(c.bytes), c.code) << c.what;
}

// End records whose values do not hold, and directories that do not parse: the entries are read anyway
// (from the directory walked to the end records, else from the local headers), with a warning.
TEST(CentralDirectoryReader, BrokenDirectoriesAreReadWithAWarning)
{
    const Built good = Build(TwoFiles());
    const size_t eocd = good.endRecord;
    auto patched = [&](auto patch) { std::string s = good.bytes; patch(s); return s; };

    // A central record has 46 fixed bytes before its name, and the first one has neither extra
    // field nor comment, so the second starts 46 + 9 = 55 bytes into the directory. The check
    // below guards the patches that rely on this.
    const size_t secondRecord = good.cdStart + 46 + std::string("first.txt").size();
    ASSERT_EQ(good.bytes.substr(secondRecord + 46, 14), "dir/second.txt");
    struct Case { const char* what; std::string bytes; const char* warning; };
    // In the end record, offsets 8 and 10 are the entry counts, 12 the directory size and 16 its
    // offset. In a central record, 28, 30 and 32 are the lengths of name, extra field and comment,
    // and 42 is the local header offset. Values come back in decimal in the warnings: 0xFFF0 as
    // 65520, 0xFFFFFF00 as 4294967040.
    const Case cases[] = {
        {"absurd entry count", patched([&](std::string& s) { Put16(s, eocd + 8, 0xFFF0); Put16(s, eocd + 10, 0xFFF0); }), "states 65520 entries"},
        {"count too high", patched([&](std::string& s) { Put16(s, eocd + 8, 3); Put16(s, eocd + 10, 3); }), "states 3 entries"},
        {"count too low", patched([&](std::string& s) { Put16(s, eocd + 8, 1); Put16(s, eocd + 10, 1); }), "states 1 entries"},
        {"directory larger than the file", patched([&](std::string& s) { Put32(s, eocd + 12, 0xFFFFFF00); }), "of 4294967040 bytes"},
        {"directory offset and size both wrong", patched([&](std::string& s) { Put32(s, eocd + 12, 10); Put32(s, eocd + 16, 0xFFFFFFF0); }), "of 10 bytes"},
        {"central signature broken", patched([&](std::string& s) { s[good.cdStart + 1] = 'X'; }), "recovery mode"},
        {"name runs past the directory", patched([&](std::string& s) { Put16(s, good.cdStart + 28, 0xFFFF); }), "recovery mode"},
        // The last record's extra field or comment running into the end record: the bytes are there in the
        // file, but they are not the record's.
        {"extra runs into the end record", patched([&](std::string& s) { Put16(s, secondRecord + 30, 12); }), "recovery mode"},
        {"comment runs into the end record", patched([&](std::string& s) { Put16(s, secondRecord + 32, 20); }), "recovery mode"},
        {"local header offset past the file", patched([&](std::string& s) { Put32(s, good.cdStart + 42, 0x7FFFFFFF); }), "recovery mode"},
    };
    for (const Case& c : cases) {
        CentralDirectory d;
        ASSERT_NO_THROW(d = Read(c.bytes)) << c.what;
        EXPECT_EQ(Names(d), (std::vector<std::string>{"first.txt", "dir/second.txt"})) << c.what;
        for (const CentralRecord& r : d.records) EXPECT_TRUE(HasLocalHeaderAt(c.bytes, r.localHeaderOffset)) << c.what;
        EXPECT_EQ(d.records[1].compressedSize, 11u) << c.what;
        ASSERT_FALSE(d.warnings.empty()) << c.what;
        // Only the first warning is compared, so the one naming the cause has to come first.
        EXPECT_NE(d.warnings.front().find(c.warning), std::string::npos) << c.what << ": " << d.warnings.front();
    }
    // The unpatched archive gives no warning, so the warnings above come from the patches.
    EXPECT_TRUE(Read(good.bytes).warnings.empty());
}

TEST(CentralDirectoryReader, Zip64ValuesCannotOverflowOffsets)
{
    FixtureArchive a = TwoFiles();
    a.zip64End = true;
    a.entries[1].zip64Mask = 4;
    // Not counted in the offsets, so the bias is 3.
    a.prefix = "SFX";
    Built b = Build(a);
    // The second entry's 64-bit offset at the top of the range: adding the bias must not wrap.
    const size_t block = b.bytes.find(std::string("\x01\x00\x08\x00", 4), b.cdStart);
    // The bytes searched for are id 1 and length 8, low byte first. The first entry has no ZIP64
    // block, so the match belongs to the second.
    ASSERT_NE(block, std::string::npos);
    // Skips the 4 bytes of id and length. UINT64_MAX - 1 plus the bias of 3 would wrap to 1, an
    // offset that looks valid inside the file.
    Put64(b.bytes, block + 4, UINT64_MAX - 1);
    // Refused as a directory; the local headers give the entries at their true places instead.
    const CentralDirectory d = Read(b.bytes);
    ASSERT_EQ(d.records.size(), 2u);
    for (const CentralRecord& r : d.records) EXPECT_TRUE(HasLocalHeaderAt(b.bytes, r.localHeaderOffset));
    ASSERT_FALSE(d.warnings.empty());
    EXPECT_NE(d.warnings.front().find("recovery mode"), std::string::npos) << d.warnings.front();
}

TEST(CentralDirectoryReader, ManyEndSignaturesDoNotCostAParseEach)
{
    // A tail full of end-record signatures that each claim a directory of the whole file.
    std::string bytes = Build(TwoFiles()).bytes;
    std::string fake = Le32(sigEndOfCentralDir) + Le16(0) + Le16(0) + Le16(1) + Le16(1) + Le32(46) + Le32(0) + Le16(0);
    // Adds 20000 * 22 = 440000 bytes. Only the return without an exception is asserted; a parse
    // for each signature would show as a long run.
    for (int i = 0; i < 20000; ++i)
        bytes += fake;
    EXPECT_NO_THROW(Read(bytes));
}

// --- DOS date and time ---

TEST(DosTime, RoundTripsThroughLocalTime)
{
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 6;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 58;
    // Leaves it to mktime whether daylight saving applies, so the test holds in any local time
    // zone.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    uint16_t date = 0, time = 0;
    TimeToDosDateTime(t, date, time);
    EXPECT_EQ(date, ((2024 - 1980) << 9) | (7 << 5) | 15);
    // The seconds field counts in steps of two: 58 is stored as 29.
    EXPECT_EQ(time, (13 << 11) | (45 << 5) | 29);
    EXPECT_EQ(DosDateTimeToTime(date, time), t);
    // One second later is 59, which is stored as 29 too and reads back as 58.
    TimeToDosDateTime(t + 1, date, time); // odd seconds round down
    EXPECT_EQ(DosDateTimeToTime(date, time), t);
}

TEST(DosTime, MatchesMktimeAcrossDaylightSavingChangesInSeveralZones)
{
    // The conversion keeps whole hours from mktime and adds minutes and seconds: checked against mktime itself
    // every 10 minutes over the change days of 2024, in zones changing by an hour, by half an hour (Lord Howe)
    // and never (Kolkata), switching zones in between as a program's TZ may.
    struct Zone {
        const char* tz;
        std::vector<std::pair<int, int>> days; // month, day
    };
    // Berlin comes back at the end on the change days of New York, after other zones were in
    // force, so an offset kept from an earlier zone would show.
    const Zone zones[] = {
        {"Europe/Berlin", {{3, 31}, {10, 27}}},
        {"America/New_York", {{3, 10}, {11, 3}}},
        {"Australia/Lord_Howe", {{4, 7}, {10, 6}}},
        {"Asia/Kolkata", {{3, 31}, {10, 27}}},
        {"Europe/Berlin", {{3, 10}, {11, 3}}},
    };
    const char* saved = std::getenv("TZ");
    // Copied, because the setenv calls below may invalidate the pointer from getenv. An empty
    // optional records that TZ was not set at all.
    const std::optional<std::string> savedTz = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const Zone& zone : zones) {
        ::setenv("TZ", zone.tz, 1);
        ::tzset();
        for (auto [month, day] : zone.days)
            for (int minute = 0; minute < 24 * 60; minute += 10) {
                const uint16_t date = uint16_t((2024 - 1980) << 9 | month << 5 | day);
                // 7 in the seconds field is 14 seconds, the value given to mktime below.
                const uint16_t time = uint16_t((minute / 60) << 11 | (minute % 60) << 5 | 7);
                std::tm tm{};
                tm.tm_year = 124;
                tm.tm_mon = month - 1;
                tm.tm_mday = day;
                tm.tm_hour = minute / 60;
                tm.tm_min = minute % 60;
                tm.tm_sec = 14;
                // Clock times that are skipped or occur twice on a change day are left to mktime,
                // and the conversion has to settle on the same choice.
                tm.tm_isdst = -1;
                // EXPECT and not ASSERT: a fatal failure would leave the test before TZ is put
                // back, and later tests would run in the wrong zone.
                EXPECT_EQ(DosDateTimeToTime(date, time), std::mktime(&tm))
                    << zone.tz << " " << month << "-" << day << " minute " << minute;
            }
    }
    // Unset again if it was unset before; tzset then makes the C library take the old zone back.
    if (savedTz)
        ::setenv("TZ", savedTz->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(DosTime, ZeroAndInvalidFieldsGiveSaneTimes)
{
    std::tm first{};
    first.tm_year = 80;
    first.tm_mday = 1;
    first.tm_isdst = -1;
    const std::time_t start1980 = std::mktime(&first);
    // A zero date has month 0 and day 0, which do not exist. It has to give the start of 1980, not
    // a day in 1979.
    EXPECT_EQ(DosDateTimeToTime(0, 0), start1980);
    // The dates are month 15 in the last year, month 13 with day 0, and 31 February. The time
    // 0xFFFF means hour 31, minute 63 and second 62.
    for (uint16_t date : {uint16_t(0xFFFF), uint16_t((5 << 9) | (13 << 5)), uint16_t((5 << 9) | (2 << 5) | 31)})
        for (uint16_t time : {uint16_t(0), uint16_t(0xFFFF)}) {
            const std::time_t t = DosDateTimeToTime(date, time);
            EXPECT_GE(t, start1980);
            std::tm out{};
            ASSERT_NE(localtime_r(&t, &out), nullptr);
            // 208 is the year 2108. The 7-bit year ends at 1980 + 127 = 2107, and fields out of
            // range may carry the time into the year after.
            EXPECT_LE(out.tm_year, 80 + 128);
        }
}

TEST(DosTime, TimesOutsideTheDosRangeAreClamped)
{
    uint16_t date = 0, time = 0;
    // In every time zone this moment is in 1969 or 1970, so it is raised to the first DOS day, 1
    // January 1980 at midnight.
    TimeToDosDateTime(0, date, time); // 1970
    EXPECT_EQ(date, (1 << 5) | 1);
    EXPECT_EQ(time, 0);
    TimeToDosDateTime(static_cast<std::time_t>(5000000000), date, time); // year 2128
    // Past the last year, date and time are both set to their highest values, 31 December 2107 at
    // 23:59:58, rather than letting the year wrap in its 7 bits.
    EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
    EXPECT_EQ(time, (23 << 11) | (59 << 5) | 29);
}
