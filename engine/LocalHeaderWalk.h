// Recovery of an archive whose central directory cannot be read: its entries found by walking the local
// headers from the first one, each header's sizes (or its data descriptor) leading to the next.
#pragma once

#include "ReadAt.h"
#include "ZipRecords.h"

#include <cstdint>
#include <vector>

struct LocalHeaderWalk {
    std::vector<CentralRecord> records; // made from the local headers, in file order
    uint64_t end = 0;                   // where the walk stopped: past the last entry it could follow
    bool endsAtDirectory = false;       // a central header starts at end
};

// Walks the local headers that lie before limit (the end record). The records carry what a local header
// knows: no comments, no attributes, host MS-DOS. Reads only; raises nothing of its own.
LocalHeaderWalk WalkLocalHeaders(const ReadAtFn& readAt, uint64_t fileSize, uint64_t limit);
