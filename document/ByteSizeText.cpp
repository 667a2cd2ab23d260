// ByteSizeText: the short byte-size form the contents list, properties and reports show.
#include "ByteSizeText.h"

#include <cstdio>

namespace {

// For each unit: below 10 of it two decimals, below 100 one, below 1000 none; from 1000 of a unit on
// the next unit is used, so 1000 KB and up show as "0.97 MB" rather than a four-digit number.
// The largest unit takes everything above it.
const char* const unitNames[] = {"KB", "MB", "GB", "TB", "PB", "EB"};

} // namespace

std::string ByteSizeText(uint64_t bytes)
{
    char text[32];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%u bytes", static_cast<unsigned>(bytes));
        return text;
    }
    constexpr int unitCount = sizeof unitNames / sizeof unitNames[0];
    const unsigned __int128 value = bytes;
    for (int u = 0; u < unitCount; ++u) {
        const unsigned __int128 unit = static_cast<unsigned __int128>(1) << (10 * (u + 1));
        for (int decimals = 2; decimals >= 0; --decimals) {
            const unsigned scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
            const unsigned __int128 limit = unit * (1000 / scale);
            if (value >= limit && u + 1 < unitCount)
                continue;
            if (value >= limit && decimals > 0)
                continue;
            // Truncating division: 23506 bytes are 22.955 KB and show as "22.9 KB".
            const uint64_t scaled = static_cast<uint64_t>(value * scale / unit);
            if (decimals == 0)
                std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(scaled), unitNames[u]);
            else
                std::snprintf(text, sizeof text, "%llu.%0*llu %s", static_cast<unsigned long long>(scaled / scale),
                              decimals, static_cast<unsigned long long>(scaled % scale), unitNames[u]);
            return text;
        }
    }
    return text; // not reached: the largest unit takes every value
}
