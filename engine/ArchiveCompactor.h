// Compacting: rewriting the open archive to hold just the entries it keeps, closing up the space of those
// gone (deleted, or replaced by an add). In place under a roll-forward journal when the moves take few
// synced rounds, else into a new file that replaces the old one only when complete and synced; either way
// an interrupted compaction leaves the old archive or the new one, never a mix.
#pragma once

#include "ZipRecords.h"

#include <cstdint>
#include <vector>

class ProgressCallback;
struct OpenArchive;

// Where the entries' data begins: bytes before it (a self-extractor's stub) are kept as they are.
uint64_t DataFront(const OpenArchive& archive, const std::vector<CentralRecord>& records);
// Rewrites the archive holding just kept (in file order) after the front bytes; mover hears the bytes
// moved (cbDelete). The archive then holds kept as its directory. A change committed but not finished
// marks the archive lost (OpenArchive.h) before the exception leaves.
void Compact(OpenArchive& archive, std::vector<CentralRecord> kept, uint64_t front, ProgressCallback* mover);
