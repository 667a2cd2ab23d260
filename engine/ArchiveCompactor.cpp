// Compacting the open archive: the plan, and its two ways, in place and into a new file (ArchiveCompactor.h).
#include "ArchiveCompactor.h"

#include "ArchiveFile.h"
#include "ByteOrder.h"
#include "EntryDecoder.h"
#include "FileUtil.h"
#include "MoveJournal.h"
#include "RecordWriter.h"
#include "TempBeside.h"
#include "OpenArchive.h"
#include "ProgressCallback.h"
#include "ZipException.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Length of the data descriptor after an entry's data, when it has one that matches its record.
uint64_t DescriptorLength(const ArchiveFile& file, const CentralRecord& r, uint64_t dataEnd)
{
    if (!(r.flags & flagDataDescriptor)) return 0;
    uint8_t b[24] = {};
    const size_t got = file.ReadAt(dataEnd, b, sizeof b);
    const bool sig = got >= 4 && GetLE32(b) == sigDataDescriptor;
    const uint8_t* p = sig ? b + 4 : b;
    const size_t avail = sig ? got - 4 : got;
    const uint64_t base = sig ? 4 : 0;
    if (avail >= 12 && GetLE32(p) == r.crc && GetLE32(p + 4) == static_cast<uint32_t>(r.compressedSize) &&
        GetLE32(p + 8) == static_cast<uint32_t>(r.uncompressedSize))
        return base + 12;
    if (avail >= 20 && GetLE32(p) == r.crc && GetLE64(p + 4) == r.compressedSize && GetLE64(p + 12) == r.uncompressedSize)
        return base + 20;
    return 0;
}

// True when the bytes in front of the entries are just the marker some writers put before a one-disk
// archive: "PK\7\8" (spanning) or "PK00" (spanning, then found to need one disk).
bool IsOnlySpanningMarker(const ArchiveFile& file, uint64_t front)
{
    if (front != 4) return false;
    uint8_t b[4] = {};
    if (file.ReadAt(0, b, 4) != 4) return false;
    const uint32_t sig = GetLE32(b);
    return sig == sigDataDescriptor || sig == 0x30304b50;
}

struct Span {
    uint64_t from, length;
};

// Compaction in place: kept spans in file order slide down to close the gaps. Chosen when the spans do
// not overlap and the moves take few rounds (each round is synced; a small gap before a long tail would
// take many, and the rewrite into a new file is then cheaper). Gives the new local header offsets.
bool PlanInPlace(const std::vector<Span>& spans, uint64_t front, std::vector<uint64_t>& newOffsets,
                 std::vector<DataMove>& moves, uint64_t& end)
{
    constexpr size_t maxRounds = 16;
    std::vector<size_t> order(spans.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spans[a].from < spans[b].from; });
    newOffsets.assign(spans.size(), 0);
    end = front;
    for (size_t k : order) {
        const Span& sp = spans[k];
        if (sp.from < end) return false; // shared or overlapping data: only a rewrite keeps each record's own
        newOffsets[k] = end;
        if (sp.from != end && sp.length > 0) moves.push_back({sp.from, end, sp.length});
        end += sp.length;
    }
    return MoveJournal::RoundsFor(moves) <= maxRounds;
}


// The open archive once compacted: kept is its directory, written at directoryAt.
void TakeCompacted(OpenArchive& s, std::vector<CentralRecord> kept, uint64_t directoryAt, size_t directorySize)
{
    s.directory.records = std::move(kept);
    s.directory.cdOffset = s.directory.tailOffset = s.appendOffset = directoryAt;
    s.directory.cdSize = directorySize;
    s.directory.bias = 0;
    s.directory.warnings.clear();
    s.directoryChanged = false;
    s.file.MarkKnown();
}

// Slides the kept spans down to their new offsets under a move journal, then writes the directory at end.
void CompactInPlace(OpenArchive& s, std::vector<CentralRecord> kept, const std::vector<uint64_t>& newOffsets,
                    const std::vector<DataMove>& moves, uint64_t end, ProgressCallback* mover)
{
    for (size_t k = 0; k < kept.size(); ++k) kept[k].localHeaderOffset = newOffsets[k];
    const std::string directory = BuildCentralDirectory(kept, s.directory.comment, end);
    // Once the journal is synced the change is committed: it goes on to the end (cancel is not asked)
    // and, if cut short, is finished by the next open.
    bool committed = false;
    try {
        MoveJournal::Run(
            s.file, moves, end, directory,
            [&](uint64_t n) {
                if (mover) mover->Step(n);
            },
            committed);
    } catch (...) {
        if (!committed) throw; // the archive is untouched
        // Committed but cut short: one more try to finish; failing that, the archive is lost to this engine
        // (what it holds is known again only once its next open finishes the change).
        try {
            if (!MoveJournal::Resume(s.file)) throw;
        } catch (...) {
            s.lost = true;
            throw;
        }
    }
    if (mover) mover->End();
    TakeCompacted(s, std::move(kept), end, directory.size());
}

// Copies the front bytes and the kept spans, one after the other, into a new file beside the archive,
// which then takes the archive's name.
void CompactIntoNewFile(OpenArchive& s, std::vector<CentralRecord> kept, const std::vector<Span>& spans,
                        uint64_t front, ProgressCallback* mover, const std::function<void(uint64_t)>& step)
{
    struct stat st {};
    ::fstat(s.file.Fd(), &st);
    // Through a symbolic link, the file it names is replaced, not the link.
    std::string target = s.path;
    if (char* real = ::realpath(s.path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    ArchiveFile out;
    TempBeside::Create(target, out);
    try {
        ::fchmod(out.Fd(), st.st_mode & 07777);
        if (::fchown(out.Fd(), st.st_uid, st.st_gid) != 0) {
            // Keeping the owner needs privileges; the new file then belongs to us, as any new file would.
        }
        CopyFileRange(s.file, 0, out, 0, front, [](uint64_t) {});
        uint64_t at = front;
        for (size_t k = 0; k < kept.size(); ++k) {
            CopyFileRange(s.file, spans[k].from, out, at, spans[k].length, step);
            kept[k].localHeaderOffset = at;
            at += spans[k].length;
        }
        const std::string directory = BuildCentralDirectory(kept, s.directory.comment, at);
        out.WriteAt(at, directory.data(), directory.size());
        out.Sync();
        // The last look before the new file takes the name: a program that takes no lock may have written.
        if (!s.file.Unchanged()) CZipException::Throw(CZipException::archiveChanged, s.path);
        TempBeside::Replace(out, target);
        if (mover) mover->End();
        // The new file is the archive now, still locked: nobody changes it before this engine knows it.
        s.file.Adopt(out);
        TakeCompacted(s, std::move(kept), at, directory.size());
    } catch (...) {
        TempBeside::Discard(out);
        throw;
    }
}

} // namespace

uint64_t DataFront(const OpenArchive& archive, const std::vector<CentralRecord>& records)
{
    uint64_t front = archive.directory.cdOffset;
    for (const auto& r : records) front = std::min(front, r.localHeaderOffset);
    return front;
}

void Compact(OpenArchive& s, std::vector<CentralRecord> kept, uint64_t front, ProgressCallback* mover)
{
    HoldForWrite(s);
    // The lock goes when the change ends, however it ends (a lost archive is closed, which lets it go).
    struct Release {
        OpenArchive& archive;
        ~Release()
        {
            if (!archive.lost) ReleaseAfterWrite(archive);
        }
    } release{s};
    s.nameIndex.Forget(); // the offsets change

    // What stays: the data in front of the first entry, then each kept entry's header, data and descriptor.
    const size_t count = kept.size();
    // A spanning marker announces entries; in front of none it is 4 stray bytes that unzip complains of, so
    // an emptied archive is the plain empty one.
    if (count == 0 && IsOnlySpanningMarker(s.file, front)) front = 0;
    std::vector<Span> spans;
    uint64_t toMove = 0;
    const uint64_t fileSize = s.file.Size();
    for (const CentralRecord& r : kept) {
        const uint64_t dataAt = EntryDataOffset(s.file, r);
        if (dataAt > fileSize || r.compressedSize > fileSize - dataAt)
            CZipException::Throw(CZipException::badZipFile, std::string(r.Name()), 0, ZipDetail::dataPastArchiveEnd);
        const uint64_t end = dataAt + r.compressedSize;
        const uint64_t length = end - r.localHeaderOffset + DescriptorLength(s.file, r, end);
        spans.push_back({r.localHeaderOffset, length});
        toMove += length;
    }

    std::vector<uint64_t> newOffsets;
    std::vector<DataMove> moves;
    uint64_t end = 0;
    const bool inPlace = PlanInPlace(spans, front, newOffsets, moves, end);
    if (inPlace) {
        toMove = 0;
        for (const DataMove& m : moves) toMove += m.length;
    }
    if (mover) {
        mover->Init(nullptr, s.path.c_str());
        mover->SetTotal(toMove == 0 ? count : toMove);
    }
    if (inPlace) return CompactInPlace(s, std::move(kept), newOffsets, moves, end, mover);
    CompactIntoNewFile(s, std::move(kept), spans, front, mover, [&](uint64_t n) {
        if (mover && toMove != 0 && !mover->Step(n)) CZipException::Throw(CZipException::abortedAction, s.path);
    });
}
