// A ZIP written field by field for entries of any method: the test gives the data as it is to be stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RawEntry {
    std::string name;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint16_t version = 20; // needed to extract: unzip skips entries asking for more than it knows
    std::string data;     // the compressed bytes, stored as they are
    std::string original; // the bytes they decode to: the sizes and the CRC come from them
};

// Local headers, data and the central directory, without data descriptors or ZIP64.
std::string RawZip(const std::vector<RawEntry>& entries);
