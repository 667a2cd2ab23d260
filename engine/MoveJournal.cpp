// The move journal: a header naming the archive with checksums, the moves and the new tail, then two
// progress slots written in turn (a torn slot write leaves the other, older one valid).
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

// Magic, identity, move count, tail offset, tail length, body CRC, header CRC.
constexpr size_t kHeaderSize = JournalFile::kMagicSize + JournalFile::kIdentitySize + 8 + 8 + 8 + 4 + 4;
// Where the fields of EncodeFields begin; ReadPlan reads them from here at +0 (move count), +8
// (tail offset), +16 (tail length) and +24 (body CRC).
constexpr size_t kFieldsAt = JournalFile::kMagicSize + JournalFile::kIdentitySize;
constexpr size_t kMoveSize = 24;
constexpr size_t kSlotSize = 24;

// What a run needs to finish without its caller: Run fills it from its arguments, ReadPlan from
// the journal, and Finish treats both alike.
struct Plan {
    std::vector<DataMove> moves;
    uint64_t tailOffset = 0;
    std::string tail;
};

// The moves as 24-byte records, then the tail. Room for the two slots is reserved here, but Run
// appends them after the checksum is taken.
std::string EncodeBody(const Plan& plan)
{
    std::string body;
    body.reserve(plan.moves.size() * kMoveSize + plan.tail.size() + 2 * kSlotSize);
    ByteWriter w(body);
    for (const DataMove& m : plan.moves) w.U64(m.from).U64(m.to).U64(m.length);
    body += plan.tail;
    return body;
}

std::string EncodeFields(const Plan& plan, const std::string& body)
{
    std::string out;
    ByteWriter w(out);
    w.U64(plan.moves.size()).U64(plan.tailOffset).U64(plan.tail.size());
    w.U32(libdeflate_crc32(0, body.data(), body.size()));
    return out;
}

// The CRC covers only the 16 bytes of seq and done, so a half-written slot fails in ReadSlot. The
// closing zero pads the slot to kSlotSize.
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
    // done may lie in the gap before the next move, or inside a move that earlier rounds began.
    start = std::max(done, m.from);
    // A round is no longer than the shift, so what it writes ends at or before start and its own
    // sources stay whole: it can be repeated after an interruption. A move of 100 bytes from 100
    // to 60 goes in rounds [100,140), [140,180) and [180,220), written from 60, 100 and 140 on.
    end = start + (m.from - m.to);
    return true;
}

// Moves every byte whose source lies in [start, end) to its place.
void MoveRound(ArchiveFile& archive, const std::vector<DataMove>& moves, size_t first, uint64_t start,
               uint64_t end, const std::function<void(uint64_t)>& step)
{
    // Stopping at the first move past end relies on the moves being sorted by source.
    for (size_t i = first; i < moves.size() && moves[i].from < end; ++i) {
        const DataMove& m = moves[i];
        const uint64_t a = std::max(start, m.from), b = std::min(end, m.from + m.length);
        // A round can span several moves, each with its own shift. RoundsFor demands that shifts
        // never shrink, so the later ones also land below start.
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
        // The moved bytes must be synced before a slot counts them as done. The slot in turn must
        // be synced before the next round, which may overwrite the sources of this one; repeating
        // this round from them would then copy wrong bytes.
        archive.Sync();
        ++seq;
        done = end;
        const std::string slot = EncodeSlot(seq, done);
        // Odd seq goes to the second slot, even to the first, so the write replaces the older
        // record and the newest one survives a torn write.
        journal.WriteAt(slotsAt + (seq % 2) * kSlotSize, slot.data(), slot.size());
        journal.Sync();
    }
    // The tail waits for the last round because its place may still hold sources until then. It
    // comes from the journal, so writing it twice does no harm, and the journal is ended only once
    // the archive is synced.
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

// SIZE_MAX marks moves that rounds cannot carry out: each must go towards the start, have a
// length, follow the one before without overlap and shift at least as far. No moves give 0.
// Otherwise the rounds are counted by stepping through them; a small shift makes many, as 1 MiB
// moved by 16 bytes takes 65536, each with two syncs.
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

// Does not check the moves itself: they must be ones RoundsFor accepts. While committed is false
// the moving has not begun; once it is true, an exception leaves work that Resume can finish from
// the journal.
void MoveJournal::Run(ArchiveFile& archive, const std::vector<DataMove>& moves, uint64_t tailOffset,
                      const std::string& tail, const std::function<void(uint64_t)>& step, bool& committed)
{
    committed = false;
    const Plan plan{moves, tailOffset, tail};
    std::string body = EncodeBody(plan);
    const std::string fields = EncodeFields(plan, body);
    const uint64_t slotsAt = kHeaderSize + body.size();
    body += EncodeSlot(0, 0) + EncodeSlot(0, 0); // the progress slots follow what the checksum covers
    ArchiveFile journal;
    JournalFile::Create(archive, JournalFile::Kind::move, fields, body, journal);
    committed = true;
    Finish(archive, journal, slotsAt, plan, 0, 0, step);
}

namespace {

// Reads the journal as a move journal of archive that fits it; why says otherwise.
bool ReadPlan(const ArchiveFile& journal, const ArchiveFile& archive, Plan& plan, uint64_t& slotsAt, uint64_t& seq,
              uint64_t& done, std::string& why)
{
    uint8_t h[kHeaderSize];
    const uint64_t size = journal.Size();
    if (size < kHeaderSize || journal.ReadAt(0, h, sizeof h) != sizeof h ||
        JournalFile::KindOf(journal) != JournalFile::Kind::move || !JournalFile::HeaderIntact(h, sizeof h)) {
        why = JournalFile::kDamaged;
        return false;
    }
    JournalFile::Identity id;
    if (!JournalFile::NamesArchive(h, archive, id, why)) return false;
    const uint64_t moveCount = GetLE64(h + kFieldsAt), tailLength = GetLE64(h + kFieldsAt + 16);
    plan.tailOffset = GetLE64(h + kFieldsAt + 8);
    const uint64_t room = size - kHeaderSize;
    // The two bounds come first so that the sum cannot wrap: a count of 2^61 times 24 would come
    // out as 0. Two moves and a tail of 100 bytes need a room of exactly 48 + 100 + 48 = 196.
    if (room < 2 * kSlotSize || moveCount > room / kMoveSize || tailLength > room ||
        room != moveCount * kMoveSize + tailLength + 2 * kSlotSize) {
        why = JournalFile::kDamaged;
        return false;
    }
    std::string body(moveCount * kMoveSize + tailLength, '\0');
    journal.ReadExactAt(kHeaderSize, body.data(), body.size());
    if (GetLE32(h + kFieldsAt + 24) != libdeflate_crc32(0, body.data(), body.size())) {
        why = JournalFile::kDamaged;
        return false;
    }
    slotsAt = kHeaderSize + body.size();
    uint64_t seqs[2] = {0, 0}, dones[2] = {0, 0};
    const bool ok0 = ReadSlot(journal, slotsAt, seqs[0], dones[0]);
    const bool ok1 = ReadSlot(journal, slotsAt + kSlotSize, seqs[1], dones[1]);
    if (!ok0 && !ok1) {
        why = JournalFile::kDamaged;
        return false;
    }
    // The higher seq is the later progress. In a fresh journal both are 0 and the first slot is
    // taken, so the next write, seq 1, goes to the second.
    const int pick = ok0 && ok1 ? (seqs[1] > seqs[0] ? 1 : 0) : (ok0 ? 0 : 1);
    seq = seqs[pick];
    done = dones[pick];
    const auto* p = reinterpret_cast<const uint8_t*>(body.data());
    for (uint64_t i = 0; i < moveCount; ++i, p += kMoveSize) plan.moves.push_back({GetLE64(p), GetLE64(p + 8), GetLE64(p + 16)});
    plan.tail.assign(body, moveCount * kMoveSize, tailLength);
    // Every move inside the archive as it was; the archive as it was, or already cut after the new tail.
    bool fits = MoveJournal::RoundsFor(plan.moves) != SIZE_MAX && plan.tailOffset <= id.sizeAtStart;
    // Length is compared first, so the subtraction cannot go below zero.
    for (const DataMove& m : plan.moves) fits = fits && m.length <= id.sizeAtStart && m.from <= id.sizeAtStart - m.length;
    const uint64_t now = archive.Size();
    // The second size is met when a run stopped after the truncation but before the journal was
    // ended; no rounds are left then, and Finish just writes the tail again.
    fits = fits && (now == id.sizeAtStart || now == plan.tailOffset + tailLength);
    if (!fits) {
        why = JournalFile::kDoesNotFit;
        return false;
    }
    return true;
}

} // namespace

// Nothing is written to the archive here until ReadPlan has accepted the whole journal. why is set
// only when false is returned, and may be null. Progress goes on being recorded in the same
// journal, hence O_RDWR, so a resumed run can itself be interrupted and resumed.
bool MoveJournal::Resume(ArchiveFile& archive, std::string* why)
{
    ArchiveFile journal;
    std::string reason;
    Plan plan;
    uint64_t slotsAt = 0, seq = 0, done = 0;
    if (JournalFile::OpenTrusted(archive, journal, O_RDWR, reason) != JournalFile::Found::opened ||
        !ReadPlan(journal, archive, plan, slotsAt, seq, done, reason)) {
        if (why) *why = reason;
        return false;
    }
    Finish(archive, journal, slotsAt, plan, seq, done, [](uint64_t) {});
    return true;
}
