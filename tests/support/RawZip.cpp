// The plain ZIP records, little-endian, in the order a streaming writer puts them.
#include "RawZip.h"

#include <zlib.h>

namespace {

void Put16(std::string& s, uint32_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// The fields local and central headers share, from the version needed to the extra field's length.
void Common(std::string& s, const RawEntry& e)
{
    Put16(s, e.version);
    Put16(s, e.flags);
    Put16(s, e.method);
    Put16(s, 0);      // time
    Put16(s, 0x5A21); // date: 2025-01-01
    const auto* p = reinterpret_cast<const Bytef*>(e.original.data());
    Put32(s, static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(e.original.size()))));
    Put32(s, static_cast<uint32_t>(e.data.size()));
    Put32(s, static_cast<uint32_t>(e.original.size()));
    Put16(s, static_cast<uint32_t>(e.name.size()));
    Put16(s, 0);
}

} // namespace

std::string RawZip(const std::vector<RawEntry>& entries)
{
    std::string out, central;
    for (const RawEntry& e : entries) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        Put32(out, 0x04034b50);
        Common(out, e);
        out += e.name;
        out += e.data;

        Put32(central, 0x02014b50);
        Put16(central, 0x0300 | 63u); // made by Unix
        Common(central, e);
        Put16(central, 0); // comment
        Put16(central, 0); // disk
        Put16(central, 0); // internal attributes
        Put32(central, 0100644u << 16);
        Put32(central, offset);
        central += e.name;
    }
    const uint32_t cdOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, cdOffset);
    Put16(out, 0);
    return out;
}
