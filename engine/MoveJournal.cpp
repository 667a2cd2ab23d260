// The move journal: a header with checksums, the moves and the new tail, then two progress slots written
// in turn (a torn slot write leaves the other, older one valid).
#include "MoveJournal.h"

#include "ArchiveFile.h"
#include "ByteOrder.h"
#include "JournalFile.h"
#include "ZipException.h"

#include <libdeflate.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kMagic[12] = {'K', 'E', 'S', 'T', 'R', 'U', 'N', 'E', 'J', 'N', 'M', '1'};
constexpr size_t kHeaderSize = 12 + 8 + 8 + 8 + 4 + 4;
constexpr size_t kMoveSize = 24;
constexpr size_t kSlotSize = 24;

struct Plan {
    std::vector<DataMove> moves;
    uint64_t tailOffset = 0;
    std::string tail;
};

std::string EncodeBody(const Plan& plan)
{
    std::string body;
    ByteWriter w(body);
    for (const DataMove& m : plan.moves) w.U64(m.from).U64(m.to).U64(m.length);
    return body + plan.tail;
}

std::string EncodeHeader(const Plan& plan, const std::string& body)
{
    std::string out(kMagic, sizeof kMagic);
    ByteWriter w(out);
    w.U64(plan.moves.size()).U64(plan.tailOffset).U64(plan.tail.size());
    w.U32(libdeflate_crc32(0, body.data(), body.size()));
    w.U32(libdeflate_crc32(0, out.data(), out.size()));
    return out;
}

std::string EncodeSlot(uint64_t seq, uint64_t done)
{
    std::string out;
    ByteWriter w(out);
    w.U64(seq).U64(done);
    w.U32(libdeflate_crc32(0, out.data(), out.size())).U32(0);
    return out;
}

// The first round at or after source position done: [start, start + shift of the first move left).
bool NextRound(const std::vector<DataMove>& moves, size_t& first, uint64_t done, uint64_t& start, uint64_t& end)
{
    while (first < moves.size() && moves[first].from + moves[first].length <= done) ++first;
    if (first == moves.size()) return false;
    const DataMove& m = moves[first];
    start = std::max(done, m.from);
    end = start + (m.from - m.to);
    return true;
}

// Moves every byte whose source lies in [start, end) to its place.
void MoveRound(ArchiveFile& archive, const std::vector<DataMove>& moves, size_t first, uint64_t start,
               uint64_t end, const std::function<void(uint64_t)>& step)
{
    for (size_t i = first; i < moves.size() && moves[i].from < end; ++i) {
        const DataMove& m = moves[i];
        const uint64_t a = std::max(start, m.from), b = std::min(end, m.from + m.length);
        if (a < b) CopyFileRange(archive, a, archive, a - (m.from - m.to), b - a, step);
    }
}

// Runs the rounds from done on, recording each in the journal, then writes the tail and ends the journal.
void Finish(ArchiveFile& archive, ArchiveFile& journal, uint64_t slotsAt, const Plan& plan, uint64_t seq,
            uint64_t done, const std::function<void(uint64_t)>& step)
{
    size_t first = 0;
    uint64_t start = 0, end = 0;
    while (NextRound(plan.moves, first, done, start, end)) {
        MoveRound(archive, plan.moves, first, start, end, step);
        archive.Sync();
        ++seq;
        done = end;
        const std::string slot = EncodeSlot(seq, done);
        journal.WriteAt(slotsAt + (seq % 2) * kSlotSize, slot.data(), slot.size());
        journal.Sync();
    }
    archive.WriteAt(plan.tailOffset, plan.tail.data(), plan.tail.size());
    archive.Truncate(plan.tailOffset + plan.tail.size());
    archive.Sync();
    journal.Close();
    JournalFile::Commit(archive.Path());
}

bool ReadSlot(const ArchiveFile& journal, uint64_t at, uint64_t& seq, uint64_t& done)
{
    uint8_t b[kSlotSize];
    if (journal.ReadAt(at, b, sizeof b) != sizeof b) return false;
    if (GetLE32(b + 16) != libdeflate_crc32(0, b, 16)) return false;
    seq = GetLE64(b);
    done = GetLE64(b + 8);
    return true;
}

} // namespace

size_t MoveJournal::RoundsFor(const std::vector<DataMove>& moves)
{
    for (size_t i = 0; i < moves.size(); ++i) {
        const DataMove& m = moves[i];
        if (m.to >= m.from || m.length == 0) return SIZE_MAX;
        if (i > 0) {
            const DataMove& p = moves[i - 1];
            if (p.from + p.length > m.from || p.to + p.length > m.to || m.from - m.to < p.from - p.to)
                return SIZE_MAX;
        }
    }
    size_t rounds = 0, first = 0;
    uint64_t done = 0, start = 0, end = 0;
    while (NextRound(moves, first, done, start, end)) {
        ++rounds;
        done = end;
    }
    return rounds;
}

void MoveJournal::Run(ArchiveFile& archive, const std::vector<DataMove>& moves, uint64_t tailOffset,
                      const std::string& tail, const std::function<void(uint64_t)>& step)
{
    const Plan plan{moves, tailOffset, tail};
    const std::string body = EncodeBody(plan);
    const std::string header = EncodeHeader(plan, body);
    const std::string path = JournalFile::PathFor(archive.Path());
    ArchiveFile journal;
    journal.Open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    try {
        journal.WriteAt(0, header.data(), header.size());
        journal.WriteAt(header.size(), body.data(), body.size());
        const std::string slots = EncodeSlot(0, 0) + EncodeSlot(0, 0);
        journal.WriteAt(header.size() + body.size(), slots.data(), slots.size());
        journal.Sync();
        SyncParentFolder(path);
    } catch (...) {
        journal.Close();
        ::unlink(path.c_str()); // nothing has moved yet; a torn journal must not linger
        throw;
    }
    Finish(archive, journal, header.size() + body.size(), plan, 0, 0, step);
}

bool MoveJournal::Resume(ArchiveFile& archive)
{
    const std::string path = JournalFile::PathFor(archive.Path());
    ArchiveFile journal;
    if (!JournalFile::OpenBeside(archive, journal, O_RDWR)) return false;
    uint8_t h[kHeaderSize];
    const size_t got = journal.ReadAt(0, h, sizeof h);
    if (got < sizeof kMagic || std::memcmp(h, kMagic, sizeof kMagic) != 0) return false;

    Plan plan;
    bool valid = got == kHeaderSize && GetLE32(h + kHeaderSize - 4) == libdeflate_crc32(0, h, kHeaderSize - 4);
    const uint64_t moveCount = valid ? GetLE64(h + 12) : 0;
    const uint64_t tailLength = valid ? GetLE64(h + 28) : 0;
    const uint64_t size = journal.Size();
    valid = valid && moveCount <= size / kMoveSize && tailLength <= size &&
            size == kHeaderSize + moveCount * kMoveSize + tailLength + 2 * kSlotSize;
    std::string body;
    if (valid) {
        body.resize(moveCount * kMoveSize + tailLength);
        journal.ReadExactAt(kHeaderSize, body.data(), body.size());
        valid = GetLE32(h + 36) == libdeflate_crc32(0, body.data(), body.size());
    }
    uint64_t seq = 0, done = 0;
    const uint64_t slotsAt = kHeaderSize + body.size();
    if (valid) {
        uint64_t seqs[2], dones[2];
        const bool ok0 = ReadSlot(journal, slotsAt, seqs[0], dones[0]);
        const bool ok1 = ReadSlot(journal, slotsAt + kSlotSize, seqs[1], dones[1]);
        valid = ok0 || ok1;
        const int pick = ok0 && ok1 ? (seqs[1] > seqs[0] ? 1 : 0) : (ok0 ? 0 : 1);
        seq = seqs[pick];
        done = dones[pick];
    }
    const auto* p = reinterpret_cast<const uint8_t*>(body.data());
    for (uint64_t i = 0; valid && i < moveCount; ++i, p += kMoveSize)
        plan.moves.push_back({GetLE64(p), GetLE64(p + 8), GetLE64(p + 16)});
    valid = valid && RoundsFor(plan.moves) != SIZE_MAX;
    if (!valid) {
        journal.Close();
        JournalFile::DiscardTorn(path);
        return true;
    }
    plan.tailOffset = GetLE64(h + 20);
    plan.tail.assign(body, moveCount * kMoveSize, tailLength);
    Finish(archive, journal, slotsAt, plan, seq, done, [](uint64_t) {});
    return true;
}
