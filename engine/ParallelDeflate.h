// Deflating one large input on every core: it is read in pieces, each piece is deflated on a worker thread
// (libdeflate, no dictionary, so the pieces do not wait for each other) and the pieces are joined in order
// into one raw deflate stream (DeflateJoin.h), with the CRC combined from the pieces' own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct DeflatedStream {
    uint64_t plainSize = 0;
    uint64_t packedSize = 0;
    uint32_t crc = 0;
};

// Fills up to cap bytes of the input into buf and returns how many; fewer than cap means the input ended.
using PieceReader = std::function<size_t(uint8_t* buf, size_t cap)>;
// Takes the next part of the stream in order, with how many input bytes it covers (0 for the stream's
// end); the bytes may be changed in place (encrypted) before they are written.
using PieceWriter = std::function<void(uint8_t* data, size_t size, uint64_t plainBytes)>;

struct PiecePlan {
    size_t pieceSize = 0; // input bytes per piece
    size_t inFlight = 0;  // pieces read and not yet written, at most
    unsigned workers = 0; // threads deflating
};

// How a machine with the given number of processors splits a large input: every processor deflates,
// and what the pieces in flight hold (their input and output) stays within about 64 MiB.
PiecePlan PlanPieces(unsigned processors);

// Deflates everything read at level (1-9 or Ultra) into one stream handed to write. read and write run on
// the calling thread, overlapped with the workers; an exception from either (a read error, a cancel) stops
// the workers and is passed on, as is a worker's failure.
DeflatedStream DeflateInPieces(int level, const PieceReader& read, const PieceWriter& write,
                               const PiecePlan& plan = PlanPieces(0));
