// Joining raw deflate streams made independently (one per piece of a large input, on several threads) into
// one stream that every inflater reads: each piece's last block loses its final mark and is followed by an
// empty stored block, so the next piece starts on a byte boundary; one empty final block ends the whole.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes MakeContinuable may add after a stream (the capacity its buffer needs beyond size).
constexpr size_t kContinuationRoom = 5;

// Turns the complete raw deflate stream in data[0, size) into one that goes on after its last block:
// clears that block's final mark, drops the padding after it and appends an empty stored block. data must
// have kContinuationRoom bytes of room past size. Returns the new size, or 0 when the bytes are not one
// well-formed deflate stream (nothing usable is left in data then).
size_t MakeContinuable(uint8_t* data, size_t size);

// The empty final block that ends a stream of joined pieces.
constexpr uint8_t kFinalEmptyBlock[2] = {0x03, 0x00};
