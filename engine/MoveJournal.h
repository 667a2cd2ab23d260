// MoveJournal: compacting the archive in place, safely. The data moves (each kept span slides down over
// the room deleted entries leave) and the new tail are saved and synced in a journal beside the archive
// before the first byte moves; from then on the change is committed and a cut-short run is finished
// (rolled forward) on the next open. Data moves in rounds no longer than the shift, so a round never
// overwrites bytes that have not yet been durably moved; the journal records each finished round.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ArchiveFile;

struct DataMove {
    uint64_t from = 0, to = 0, length = 0; // to < from
};

class MoveJournal {
public:
    // Rounds needed for moves sorted by source whose shift never shrinks (as compacting gives);
    // SIZE_MAX when the moves are not of that shape.
    static size_t RoundsFor(const std::vector<DataMove>& moves);

    // Journals the change, moves the data, writes tail at tailOffset, cuts the file after it, syncs and
    // removes the journal. step is told the bytes moved. Raises on failure; committed tells whether the
    // journal was in place by then, when the change is left to finish on the next open.
    static void Run(ArchiveFile& archive, const std::vector<DataMove>& moves, uint64_t tailOffset,
                    const std::string& tail, const std::function<void(uint64_t)>& step, bool& committed);

    // Finishes the change journalled for this archive. False, leaving everything as it is, when the
    // journal beside it is not a move journal that is the archive's own (why then says why).
    static bool Resume(ArchiveFile& archive, std::string* why = nullptr);
};
