// Making an archive's stored offsets right for bytes put in front of its file (a self-extractor's stub).
#pragma once

#include "CentralDirectoryReader.h"

#include <cstdint>
#include <string>
#include <vector>

// Bytes that replace as many of the archive's own at `at` (a position in the archive file).
struct BytePatch {
    uint64_t at = 0;
    std::string bytes;
};

// What changes in the archive when `shift` bytes go in front of it: every central record's local-header
// offset (in its ZIP64 field where it lives there), the directory's offset in the end record and in the
// ZIP64 end record, and the locator's offset of the ZIP64 end record. The new values count from where the
// records really are, so data already in front comes out right whether the old offsets counted it or not.
// An empty directory's offset is 0 whatever is in front: unzip and 7-Zip look for no other.
// Raises as ReadCentralDirectory does when there is no directory to read, and CZipException generic (EFBIG)
// when a 32-bit offset would pass 4 GiB with no ZIP64 field to take it.
std::vector<BytePatch> OffsetShiftPatches(const ReadAtFn& readAt, uint64_t fileSize, uint64_t shift,
                                          const std::string& pathForErrors);
