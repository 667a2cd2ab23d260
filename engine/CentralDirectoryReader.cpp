// Finding the end records and reading the central directory of an archive file.
#include "CentralDirectoryReader.h"

#include "ByteOrder.h"
#include "ExtraFields.h"
#include "LocalHeaderWalk.h"
#include "NameEncoding.h"
#include "ZipException.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// How far back from the end of the file the end record is looked for: a full comment plus room for
// trailing junk (bsdtar pads to 10240 bytes, some transfers append a few blocks).
constexpr uint64_t kMaxTailScan = kEndRecordSize + 0xFFFF + (uint64_t(1) << 20);
// Candidates whose directory is fully parsed; stops crafted files full of end signatures from
// costing a parse each.
constexpr int kMaxParsedCandidates = 16;

// The archive's bytes as the directory's parse reads them: buffered random access over the caller's read
// function, bounded by the file size.
class DirectoryBytes {
public:
    DirectoryBytes(const ReadAtFn& readAt, uint64_t fileSize, size_t bufferSize)
        : m_readAt(readAt), m_fileSize(fileSize), m_bufferSize(std::max<size_t>(bufferSize, 4096))
    {
    }

    uint64_t Size() const { return m_fileSize; }

    // Exactly n bytes at offset into dst; false when they are not all in the file.
    bool ReadExact(uint64_t offset, void* dst, size_t n) { return ReadExactly(m_readAt, m_fileSize, offset, dst, n); }

    // A view of n bytes at offset, valid until the next call; null when they are not all in the file.
    const uint8_t* View(uint64_t offset, size_t n)
    {
        if (offset > m_fileSize || n > m_fileSize - offset)
            return nullptr;
        if (offset >= m_bufStart && offset - m_bufStart <= m_buf.size() && n <= m_buf.size() - (offset - m_bufStart))
            return m_buf.data() + (offset - m_bufStart);
        const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(n, m_bufferSize), m_fileSize - offset));
        m_buf.resize(want);
        if (!ReadExact(offset, m_buf.data(), want)) {
            m_buf.clear();
            return nullptr;
        }
        m_bufStart = offset;
        return m_buf.data();
    }

private:
    const ReadAtFn& m_readAt;
    uint64_t m_fileSize;
    size_t m_bufferSize;
    std::vector<uint8_t> m_buf;
    uint64_t m_bufStart = 0;
};

// The values of one end record, with those of its ZIP64 end record put in when it has one.
struct EndValues {
    uint64_t position = 0;   // of the classic end record
    uint64_t cdEnd = 0;      // where the central directory must end: the ZIP64 end record, else the end record
    uint32_t disk = 0;
    uint32_t cdDisk = 0;
    uint64_t entries = 0;
    uint64_t cdSize = 0;
    uint64_t cdOffset = 0;
    bool zip64 = false;
    bool commentExact = false; // the comment ends exactly at the end of the file
    uint16_t commentStated = 0; // the comment length the record states, which may run past the end of the file
    bool directoryRightBefore = false; // only a directory ending right at cdEnd, wholly parsed, will do
    std::string comment;
};

// True when no field of a classic end record is at its sentinel, so it needs no ZIP64 end record.
bool ClassicComplete(const EndValues& ev)
{
    return ev.entries != 0xFFFF && ev.cdSize != 0xFFFFFFFF && ev.cdOffset != 0xFFFFFFFF;
}

// A candidate that produced a readable directory, with how well it fits the file.
struct Candidate {
    CentralDirectory dir;
    EndRecordPlaces places;
    int score = 0;
    bool offsetHolds = true; // the stated directory offset (with the bias of data in front) is where it was found
};

std::string RecordWords(const EndValues& ev) { return ev.zip64 ? "the ZIP64 end record" : "the end record"; }

// What the end record stated wrongly about a directory that was read all the same.
void StatedValueWarnings(const EndValues& ev, bool countHolds, size_t count, uint64_t consumed,
                         std::vector<std::string>& warnings)
{
    if (!countHolds)
        warnings.push_back(RecordWords(ev) + " states " + std::to_string(ev.entries) +
                           " entries; the central directory holds " + std::to_string(count));
    if (ev.cdSize != consumed)
        warnings.push_back(RecordWords(ev) + " states a central directory of " + std::to_string(ev.cdSize) +
                           " bytes; it has " + std::to_string(consumed));
}

// What else the chosen end record states wrongly: where the directory starts (data in front of the archive
// aside, which moves every offset alike), and a comment running past the end of the file (its tail is lost).
void PlaceWarnings(const EndValues& ev, const Candidate& c, std::vector<std::string>& warnings)
{
    if (!c.offsetHolds)
        warnings.push_back(RecordWords(ev) + " gives a wrong place for the central directory (offset " +
                           std::to_string(ev.cdOffset) + "; it starts at " + std::to_string(c.dir.cdOffset) + ")");
    if (ev.commentStated > ev.comment.size())
        warnings.push_back("the end record states a comment of " + std::to_string(ev.commentStated) +
                           " bytes; the file ends after " + std::to_string(ev.comment.size()));
}

class DirectoryFinder {
public:
    explicit DirectoryFinder(DirectoryBytes& src) : m_src(src) {}

    std::optional<Candidate> Evaluate(uint64_t pos);
    // For an end record whose stated count or size does not hold: the central records walked from the
    // stated start (or from the directory start a walk of the local headers found) up to the end records.
    std::optional<Candidate> EvaluateLeniently(uint64_t pos, std::optional<uint64_t> foundStart);
    // The archive comment of the end record at pos when it is one of a single-disk archive whose values
    // could be read; nothing otherwise.
    std::optional<std::string> SingleDiskComment(uint64_t pos);
    int Parsed() const { return m_parsed; }

private:
    bool ReadEndValues(uint64_t pos, EndValues& ev, bool withZip64);
    std::optional<Candidate> FromValues(EndValues& ev);
    bool FindZip64End(uint64_t locatorPos, EndValues& ev, bool& locatorSeen);
    bool ParseRecords(uint64_t start, uint64_t end, std::vector<CentralRecord>& records, uint64_t& consumed);
    // The candidate for records parsed at start, once their offsets are placed in the file.
    std::optional<Candidate> Finish(EndValues& ev, uint64_t start, std::vector<CentralRecord>&& records,
                                    uint64_t consumed);
    bool CountMatches(const EndValues& ev, size_t parsed) const;
    bool HasSignature(uint64_t pos, uint32_t sig);

    DirectoryBytes& m_src;
    int m_parsed = 0;
};

bool DirectoryFinder::HasSignature(uint64_t pos, uint32_t sig)
{
    uint8_t b[4];
    return m_src.ReadExact(pos, b, 4) && GetLE32(b) == sig;
}

bool DirectoryFinder::FindZip64End(uint64_t locatorPos, EndValues& ev, bool& locatorSeen)
{
    uint8_t loc[kZip64LocatorSize];
    locatorSeen = false;
    if (locatorPos < kZip64EndSize || !m_src.ReadExact(locatorPos, loc, kZip64LocatorSize) ||
        GetLE32(loc) != sigZip64Locator)
        return false;
    locatorSeen = true;
    const uint32_t z64Disk = GetLE32(loc + 4);
    const uint64_t storedPos = GetLE64(loc + kZip64LocatorEndOffsetAt);
    const uint32_t totalDisks = GetLE32(loc + 16);
    if (z64Disk != 0 || totalDisks > 1)
        return false; // a split archive's, or bytes that only look like a locator: the caller decides
    // The stored position, then the place right before the locator (data in front shifts the first).
    const uint64_t tries[2] = {storedPos, locatorPos - kZip64EndSize};
    for (uint64_t at : tries) {
        uint8_t r[kZip64EndSize];
        if (at > locatorPos - kZip64EndSize || !m_src.ReadExact(at, r, kZip64EndSize) || GetLE32(r) != sigZip64EndOfCentralDir)
            continue;
        const uint64_t recordSize = GetLE64(r + 4); // what follows this field
        if (recordSize < kZip64EndSize - 12 || recordSize > locatorPos - at - 12)
            continue;
        ev.disk = GetLE32(r + 16);
        ev.cdDisk = GetLE32(r + 20);
        ev.entries = GetLE64(r + 32);
        ev.cdSize = GetLE64(r + 40);
        ev.cdOffset = GetLE64(r + kZip64EndDirectoryOffsetAt);
        ev.cdEnd = at;
        ev.zip64 = true;
        return true;
    }
    return false;
}

bool DirectoryFinder::ReadEndValues(uint64_t pos, EndValues& ev, bool withZip64)
{
    uint8_t r[kEndRecordSize];
    if (!m_src.ReadExact(pos, r, kEndRecordSize) || GetLE32(r) != sigEndOfCentralDir)
        return false;
    ev.position = pos;
    ev.cdEnd = pos;
    ev.disk = GetLE16(r + 4);
    ev.cdDisk = GetLE16(r + 6);
    ev.entries = GetLE16(r + 10);
    ev.cdSize = GetLE32(r + 12);
    ev.cdOffset = GetLE32(r + kEndDirectoryOffsetAt);
    const uint16_t commentLen = GetLE16(r + 20);

    // A comment running past the end of the file is cut to what is there (the file lost its tail).
    const uint64_t available = m_src.Size() - pos - kEndRecordSize;
    ev.commentExact = commentLen == available;
    ev.commentStated = commentLen;
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(commentLen, available));
    ev.comment.resize(keep);
    if (keep && !m_src.ReadExact(pos + kEndRecordSize, ev.comment.data(), keep))
        return false;

    if (!withZip64)
        return ev.disk == 0 && ev.cdDisk == 0;
    bool locatorSeen = false;
    const bool found = pos < kZip64LocatorSize || FindZip64End(pos - kZip64LocatorSize, ev, locatorSeen);
    // A locator that leads nowhere (or to other disks) counts only when the classic fields say the real
    // values are elsewhere. In front of complete fields the bytes merely look like one: the end of a
    // comment, or data in front of an emptied directory (Info-ZIP's unzip and 7-Zip read these too).
    if (!found && locatorSeen && !ClassicComplete(ev))
        return false;
    return ev.disk == 0 && ev.cdDisk == 0; // split archives are not read
}

bool DirectoryFinder::CountMatches(const EndValues& ev, size_t parsed) const
{
    if (ev.zip64)
        return ev.entries == parsed;
    // The 16-bit count wraps, or sticks at 0xFFFF, in big archives written without ZIP64 records.
    return ev.entries == (parsed & 0xFFFF) || (ev.entries == 0xFFFF && parsed >= 0xFFFF);
}

bool DirectoryFinder::ParseRecords(uint64_t start, uint64_t end, std::vector<CentralRecord>& records, uint64_t& consumed)
{
    records.clear();
    // Room for as many records as the directory's bytes can hold, so a million records are not copied over
    // and over while the vector grows (which also held two copies at its peak). The pages of room no record
    // fills are never touched; the cap keeps a huge damaged directory from asking for more up front.
    constexpr uint64_t kMaxReserved = 4u << 20;
    records.reserve(static_cast<size_t>(std::min<uint64_t>((end - start) / kCentralHeaderSize, kMaxReserved)));
    uint64_t pos = start;
    std::string name; // each record's decoded name, in one string's room
    while (end - pos >= kCentralHeaderSize) {
        const uint8_t* h = m_src.View(pos, kCentralHeaderSize);
        if (!h || GetLE32(h) != sigCentralHeader)
            break; // bytes after the last record: the count check below decides
        CentralRecord rec;
        rec.versionMadeBy = GetLE16(h + 4);
        rec.versionNeeded = GetLE16(h + 6);
        rec.flags = GetLE16(h + 8);
        rec.method = GetLE16(h + 10);
        rec.dosTime = GetLE16(h + 12);
        rec.dosDate = GetLE16(h + 14);
        rec.crc = GetLE32(h + 16);
        Zip64Fields big;
        big.compressedSize = GetLE32(h + kCentralCompressedSizeAt);
        big.uncompressedSize = GetLE32(h + kCentralUncompressedSizeAt);
        const size_t nameLen = GetLE16(h + kCentralNameLengthAt);
        const size_t extraLen = GetLE16(h + kCentralExtraLengthAt);
        const size_t commentLen = GetLE16(h + kCentralCommentLengthAt);
        big.diskStart = GetLE16(h + 34);
        rec.internalAttr = GetLE16(h + 36);
        rec.externalAttr = GetLE32(h + 38);
        big.localHeaderOffset = GetLE32(h + kCentralLocalOffsetAt);

        const size_t varLen = nameLen + extraLen + commentLen;
        if (varLen > end - pos - kCentralHeaderSize)
            return false; // the record runs past the directory
        const uint8_t* v = m_src.View(pos + kCentralHeaderSize, varLen);
        if (!v && varLen)
            return false;
        const std::string_view rawName(reinterpret_cast<const char*>(v), nameLen);
        const std::string_view rawExtra(reinterpret_cast<const char*>(v) + nameLen, extraLen);
        const std::string_view comment(reinterpret_cast<const char*>(v) + nameLen + extraLen, commentLen);

        ApplyZip64Extra(rawExtra, big);
        rec.compressedSize = big.compressedSize;
        rec.uncompressedSize = big.uncompressedSize;
        rec.localHeaderOffset = big.localHeaderOffset;

        if (UnicodePathFromExtra(rawExtra, rawName, name)) {
            if (rec.Host() != hostUnix && rec.Host() != hostOsx)
                std::replace(name.begin(), name.end(), '\\', '/');
        } else {
            DecodeEntryName(rawName, rec.flags, rec.Host(), name);
        }
        // Without a ZIP64 block the kept extra field is the stored one, byte for byte.
        if (FindExtraBlock(rawExtra, extraZip64))
            rec.SetText(rawName, name, RemoveExtraBlocks(rawExtra, extraZip64), comment);
        else
            rec.SetText(rawName, name, rawExtra, comment);

        records.push_back(std::move(rec));
        pos += kCentralHeaderSize + varLen;
    }
    consumed = pos - start;
    return true;
}

std::optional<Candidate> DirectoryFinder::Evaluate(uint64_t pos)
{
    EndValues ev;
    if (!ReadEndValues(pos, ev, true))
        return std::nullopt;
    if (std::optional<Candidate> c = FromValues(ev))
        return c;
    // ZIP64 records that lead to no directory, found by a locator lookalike in front of complete classic
    // fields: the classic fields alone, for a directory that ends right at the end record, so the lookalike
    // lies within it (an entry's comment) or in front of an empty one. A real ZIP64 record with bad values
    // lies between the directory and the end record and stays an error.
    EndValues classic;
    if (ev.zip64 && ReadEndValues(pos, classic, false) && ClassicComplete(classic)) {
        classic.directoryRightBefore = true;
        return FromValues(classic);
    }
    return std::nullopt;
}

std::optional<Candidate> DirectoryFinder::FromValues(EndValues& ev)
{
    if (ev.cdSize > ev.cdEnd)
        return std::nullopt;
    // A count that cannot fit in the directory's bytes is a lie (and must never size an allocation).
    if (ev.entries > ev.cdSize / kCentralHeaderSize)
        return std::nullopt;

    // Where the directory really is: right before the end records (data in front shifts the stored
    // offset by the bias), else at the stored offset (a gap before the end record).
    struct Layout { uint64_t start; uint64_t end; };
    std::vector<Layout> layouts;
    const uint64_t actualStart = ev.cdEnd - ev.cdSize;
    layouts.push_back({actualStart, ev.cdEnd});
    if (ev.cdOffset != actualStart && ev.cdOffset < ev.cdEnd && !ev.directoryRightBefore)
        layouts.push_back({ev.cdOffset, ev.cdEnd});

    for (const Layout& lay : layouts) {
        if (ev.entries != 0 && !HasSignature(lay.start, sigCentralHeader))
            continue;
        if (m_parsed >= kMaxParsedCandidates)
            return std::nullopt;
        ++m_parsed;
        std::vector<CentralRecord> records;
        uint64_t consumed = 0;
        if (!ParseRecords(lay.start, lay.end, records, consumed) || !CountMatches(ev, records.size()) ||
            (ev.directoryRightBefore && consumed != ev.cdSize))
            continue;
        const size_t count = records.size();
        const EndValues stated = ev;
        if (std::optional<Candidate> done = Finish(ev, lay.start, std::move(records), consumed)) {
            StatedValueWarnings(stated, true, count, consumed, done->dir.warnings);
            PlaceWarnings(stated, *done, done->dir.warnings);
            return done;
        }
    }
    return std::nullopt;
}

std::optional<std::string> DirectoryFinder::SingleDiskComment(uint64_t pos)
{
    EndValues ev;
    if (!ReadEndValues(pos, ev, true))
        return std::nullopt;
    return std::move(ev.comment);
}

std::optional<Candidate> DirectoryFinder::EvaluateLeniently(uint64_t pos, std::optional<uint64_t> foundStart)
{
    EndValues ev;
    if (!ReadEndValues(pos, ev, true))
        return std::nullopt;
    // The stated start, the start the stated size gives, and where the local headers ended. Only a walk
    // that meets the end records exactly is a directory: a start inside data or a decoy stops short.
    std::vector<uint64_t> starts;
    const auto add = [&](uint64_t at) {
        if (at < ev.cdEnd && std::find(starts.begin(), starts.end(), at) == starts.end())
            starts.push_back(at);
    };
    if (foundStart)
        add(*foundStart);
    add(ev.cdOffset);
    if (ev.cdSize <= ev.cdEnd)
        add(ev.cdEnd - ev.cdSize);
    for (uint64_t start : starts) {
        if (!HasSignature(start, sigCentralHeader))
            continue;
        if (m_parsed >= kMaxParsedCandidates)
            return std::nullopt;
        ++m_parsed;
        std::vector<CentralRecord> records;
        uint64_t consumed = 0;
        if (!ParseRecords(start, ev.cdEnd, records, consumed) || records.empty() || consumed != ev.cdEnd - start)
            continue;
        const size_t count = records.size();
        const bool countHolds = CountMatches(ev, count);
        const EndValues stated = ev;
        std::optional<Candidate> c = Finish(ev, start, std::move(records), consumed);
        if (!c)
            continue;
        StatedValueWarnings(stated, countHolds, count, consumed, c->dir.warnings);
        PlaceWarnings(stated, *c, c->dir.warnings);
        // Walked leniently only because the stated values did not hold: never without a word.
        if (c->dir.warnings.empty())
            c->dir.warnings.push_back(RecordWords(stated) + " gives a wrong place for the central directory");
        return c;
    }
    return std::nullopt;
}

std::optional<Candidate> DirectoryFinder::Finish(EndValues& ev, uint64_t start, std::vector<CentralRecord>&& records,
                                                 uint64_t consumed)
{
    const uint64_t fileSize = m_src.Size();
    Candidate c;
    c.dir.records = std::move(records);
    // The bias that the stored offsets miss; confirmed by a local header where the first entry should be.
    std::vector<uint64_t> biases;
    if (start >= ev.cdOffset && start - ev.cdOffset != 0)
        biases.push_back(start - ev.cdOffset);
    biases.push_back(0);
    const CentralRecord* first = nullptr;
    for (const CentralRecord& r : c.dir.records)
        if (!first || r.localHeaderOffset < first->localHeaderOffset)
            first = &r;
    uint64_t bias = biases.front();
    bool localOk = first == nullptr;
    if (first) {
        for (uint64_t b : biases) {
            if (first->localHeaderOffset <= fileSize && b <= fileSize - first->localHeaderOffset &&
                HasSignature(first->localHeaderOffset + b, sigLocalHeader)) {
                bias = b;
                localOk = true;
                break;
            }
        }
    }
    bool offsetsInFile = true;
    for (CentralRecord& r : c.dir.records) {
        if (r.localHeaderOffset > fileSize || bias > fileSize - r.localHeaderOffset ||
            r.localHeaderOffset + bias > fileSize - kLocalHeaderSize) {
            offsetsInFile = false;
            break;
        }
        r.localHeaderOffset += bias;
    }
    if (!offsetsInFile)
        return std::nullopt;

    // Offset order, which the overlap checks walk. Only single-disk archives are read, so every record's data
    // is in this one file whatever disk number it names; sorting by that number first would let a record
    // with a made-up one escape the bound of its neighbours.
    // Most archives are in that order already: checked first, since moving a million records costs.
    const auto byOffset = [](const CentralRecord& a, const CentralRecord& b) {
        return a.localHeaderOffset < b.localHeaderOffset;
    };
    if (!std::is_sorted(c.dir.records.begin(), c.dir.records.end(), byOffset))
        std::stable_sort(c.dir.records.begin(), c.dir.records.end(), byOffset);
    c.dir.comment = std::move(ev.comment);
    c.dir.cdOffset = start;
    c.dir.cdSize = consumed;
    c.dir.tailOffset = start;
    c.dir.bias = bias;
    c.places.endRecord = ev.position;
    if (ev.zip64) {
        c.places.zip64 = true;
        c.places.zip64End = ev.cdEnd;
        c.places.zip64Locator = ev.position - kZip64LocatorSize;
    }
    const bool consistent = start == ev.cdOffset + bias;
    c.offsetHolds = consistent;
    c.score = (localOk ? 8 : 0) + (bias == 0 ? 4 : 0) + (consistent ? 2 : 0) + (ev.commentExact ? 1 : 0);
    return c;
}

CentralDirectory Chosen(Candidate&& best, EndRecordPlaces* places)
{
    if (places)
        *places = best.places;
    return std::move(best.dir);
}

// Kept of the end signatures met, for the lenient looks after the strict one found nothing.
constexpr size_t kMaxEndPositionsKept = 64;

// When no end record's directory holds as stated: the directory walked leniently from its stated start,
// else from where the local headers end, else the entries the local headers give. Nothing when no end
// record of a single-disk archive is there (another disk's entries must not pass for this archive's).
std::optional<Candidate> Recover(DirectoryBytes& src, const ReadAtFn& readAt, const std::vector<uint64_t>& ends)
{
    DirectoryFinder stated(src);
    std::optional<uint64_t> singleDiskEnd;
    std::string comment;
    for (uint64_t pos : ends) {
        if (std::optional<Candidate> c = stated.EvaluateLeniently(pos, std::nullopt))
            return c;
        if (singleDiskEnd)
            continue;
        if (std::optional<std::string> text = stated.SingleDiskComment(pos)) {
            singleDiskEnd = pos;
            comment = std::move(*text);
        }
    }
    if (!singleDiskEnd)
        return std::nullopt;
    // Up to the last end record: one met earlier may be bytes inside an entry's data.
    const LocalHeaderWalk walk = WalkLocalHeaders(readAt, src.Size(), *singleDiskEnd);
    if (walk.endsAtDirectory) {
        DirectoryFinder found(src);
        for (uint64_t pos : ends)
            if (std::optional<Candidate> c = found.EvaluateLeniently(pos, walk.end))
                return c;
    }
    if (walk.records.empty())
        return std::nullopt;
    Candidate c;
    c.dir.records = walk.records;
    c.dir.cdOffset = c.dir.tailOffset = walk.end;
    c.dir.comment = std::move(comment);
    c.dir.warnings.push_back("the central directory could not be read; recovery mode: " +
                             std::to_string(walk.records.size()) +
                             " entries were found by walking their local headers (names and sizes as those give)");
    c.places.endRecord = *singleDiskEnd;
    return c;
}

} // namespace

CentralDirectory ReadCentralDirectory(const ReadAtFn& readAt, uint64_t fileSize, size_t searchBuffer,
                                      const std::string& pathForErrors, EndRecordPlaces* places)
{
    if (fileSize < kEndRecordSize)
        CZipException::Throw(CZipException::cdirNotFound, pathForErrors);

    DirectoryBytes src(readAt, fileSize, searchBuffer);
    DirectoryFinder finder(src);
    std::optional<Candidate> best;
    bool sawEndSignature = false;
    std::vector<uint64_t> endPositions;

    // Backwards in chunks; each chunk reads 3 bytes of the next one so that a signature on the
    // boundary is seen, and checks the start positions [lo, hi).
    const size_t chunk = std::max<size_t>(searchBuffer, 256);
    const uint64_t scanLow = fileSize > kMaxTailScan ? fileSize - kMaxTailScan : 0;
    uint64_t hi = fileSize - kEndRecordSize + 1; // no end record can start after this
    std::vector<uint8_t> buf;
    while (hi > scanLow) {
        const uint64_t lo = hi - scanLow > chunk ? hi - chunk : scanLow;
        const uint64_t readEnd = std::min<uint64_t>(hi + 3, fileSize);
        buf.resize(static_cast<size_t>(readEnd - lo));
        if (!src.ReadExact(lo, buf.data(), buf.size()))
            break;
        for (uint64_t at = hi; at-- > lo;) {
            const uint8_t* p = buf.data() + (at - lo);
            if (p[0] != 'P' || p[1] != 'K' || p[2] != 5 || p[3] != 6)
                continue;
            sawEndSignature = true;
            if (endPositions.size() < kMaxEndPositionsKept)
                endPositions.push_back(at);
            std::optional<Candidate> c = finder.Evaluate(at);
            if (c && (!best || c->score > best->score))
                best = std::move(c);
            if (best && best->score == 15)
                return Chosen(std::move(*best), places);
            if (finder.Parsed() >= kMaxParsedCandidates)
                break;
        }
        if (finder.Parsed() >= kMaxParsedCandidates)
            break;
        hi = lo;
    }
    if (best)
        return Chosen(std::move(*best), places);
    if (std::optional<Candidate> recovered = Recover(src, readAt, endPositions))
        return Chosen(std::move(*recovered), places);
    CZipException::Throw(sawEndSignature ? CZipException::badZipFile : CZipException::cdirNotFound, pathForErrors);
}

void DecodeEntryName(std::string_view raw, [[maybe_unused]] uint16_t flags, uint8_t host, std::string& out)
{
    // Valid UTF-8 is taken as such whether flagged (bit 11) or not: unflagged UTF-8 is what Info-ZIP and
    // macOS write, and code page 437 text rarely forms valid multi-byte sequences. A name flagged UTF-8
    // that is not valid falls back to code page 437, so no invalid text reaches the rest of the program.
    if (IsValidUtf8(raw))
        out.assign(raw);
    else
        out = Cp437ToUtf8(raw);
    if (host != hostUnix && host != hostOsx)
        std::replace(out.begin(), out.end(), '\\', '/');
}

std::string DecodeEntryName(std::string_view raw, uint16_t flags, uint8_t host)
{
    std::string name;
    DecodeEntryName(raw, flags, host, name);
    return name;
}

void DecodeNamesWith(CentralDirectory& cd, const NameCharset& charset)
{
    std::string unicodeName, name;
    for (CentralRecord& r : cd.records) {
        if ((r.flags & flagUtf8) || UnicodePathFromExtra(r.Extra(), r.RawName(), unicodeName)) continue;
        if (!charset.Decode(r.RawName(), name)) continue;
        // After decoding: a 0x5C byte inside a double-byte character is no separator.
        if (r.Host() != hostUnix && r.Host() != hostOsx) std::replace(name.begin(), name.end(), '\\', '/');
        r.SetName(name);
    }
}
