// Small encoders of the old PKZIP methods, for fixtures no installed program can write: Shrink (1) and
// Reduce (2-5). Unzip reads both, so what they make is checked against it.
#pragma once

#include <cstdint>
#include <string>

// LZW of 9 to 13 bits with the commands to widen the codes and to clear the leaves once all are in use.
std::string EncodeShrink(const std::string& data);
// factor 1-4 (method factor + 1): copies of earlier bytes escaped by byte 144, then the bytes sent through
// follower sets of up to followerMax bytes (0 sends every byte plainly).
std::string EncodeReduce(const std::string& data, int factor, int followerMax);
