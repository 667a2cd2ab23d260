// The stored form of the favourites list: a list of strings in the framework's archive encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of the list: a count (16-bit, or FFFF + 32-bit), then each string as a length prefix
// (8-bit; FF + 16-bit; FF FFFF + 32-bit) and its UTF-8 bytes. Little-endian. An empty list is 00 00.
std::vector<uint8_t> EncodeFavourites(const std::vector<std::string>& paths);

struct DecodedFavourites {
    std::vector<std::string> paths; // every string read before a fault, in order
    bool complete = false;          // every string of the count read (bytes after them are ignored)
};

// Reads the bytes back. A short or malformed value gives complete = false and the strings read before
// the fault. A string marked as UTF-16 (the FF FFFE prefix) is read and turned into UTF-8.
DecodedFavourites DecodeFavourites(const std::vector<uint8_t>& bytes);
