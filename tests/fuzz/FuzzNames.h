// Shared by the fuzz targets: a mutation step that writes hostile bytes into the stored names, so that
// names with NUL, control sequences, dot-dot parts and both separators reach the engine far more often
// than random byte flips would make them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace kestrune_fuzz {

// Pieces a crafted name is made of: the bytes the checks and the system calls might read differently.
inline const std::vector<std::string>& HostileNamePieces()
{
    static const std::vector<std::string> pieces = {
        std::string("\0", 1), "\x1b", "\x07", "..", "/", "\\", "../", "..\\", std::string("..\0/", 4),
        std::string("a/..\0/..\0/", 11), "\x1b]0;title\x07", "\x1b[2J", "/tmp/", "./", "\r\n", "\x7f", "\xc0\xae",
    };
    return pieces;
}

// Overwrites the name of one central record (and of the local header carrying the same name) with hostile
// pieces, in place: sizes and offsets stay as they were, so the archive still opens. False when the input
// holds no name to change.
inline bool MutateOneName(uint8_t* data, size_t size, std::minstd_rand& rng)
{
    struct Name { size_t at; size_t length; };
    std::vector<Name> central;
    for (size_t i = 0; i + 46 <= size; ++i) {
        if (std::memcmp(data + i, "PK\x01\x02", 4) != 0) continue;
        const size_t length = data[i + 28] | data[i + 29] << 8;
        if (length > 0 && i + 46 + length <= size) central.push_back({i + 46, length});
    }
    if (central.empty()) return false;
    const Name name = central[rng() % central.size()];
    const std::string old(reinterpret_cast<const char*>(data + name.at), name.length);

    // A run of pieces from a random place in the name to its end, or a single piece somewhere in it.
    std::string pieces;
    const auto& all = HostileNamePieces();
    const bool run = rng() % 2 == 0;
    const size_t start = rng() % name.length;
    while (pieces.size() < name.length - start) {
        pieces += all[rng() % all.size()];
        if (!run) break;
        if (rng() % 4 == 0) pieces += "d"; // ordinary parts between, as a real path has
    }
    const size_t n = std::min(pieces.size(), name.length - start);
    std::memcpy(data + name.at + start, pieces.data(), n);

    // The local header of that entry (the same old name) gets the same bytes.
    for (size_t i = 0; i + 30 <= size; ++i) {
        if (std::memcmp(data + i, "PK\x03\x04", 4) != 0) continue;
        const size_t length = data[i + 26] | data[i + 27] << 8;
        if (length == old.size() && i + 30 + length <= size && std::memcmp(data + i + 30, old.data(), length) == 0) {
            std::memcpy(data + i + 30 + start, pieces.data(), n);
            break;
        }
    }
    return true;
}

// For LLVMFuzzerCustomMutator: half the time libFuzzer's own mutations, else a hostile name; the first byte
// (the targets' option selector) is left to libFuzzer.
inline size_t MutateWithHostileNames(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    std::minstd_rand rng(seed);
    if (size > 1 && rng() % 2 == 0 && MutateOneName(data + 1, size - 1, rng)) return size;
    return LLVMFuzzerMutate(data, size, maxSize);
}

} // namespace kestrune_fuzz
