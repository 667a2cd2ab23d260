#include "OverlapBombs.h"

#include <zlib.h>

namespace crafted {

namespace {

std::string Le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// The fields local and central headers share, from "version needed" on, without the extra length.
std::string Common(const Record& r)
{
    return Le16(20) + Le16(0) + Le16(r.method) + Le16(0) + Le16(0x21) + Le32(r.crc) + Le32(r.packed) + Le32(r.size) +
           Le16(static_cast<uint32_t>(r.name.size()));
}

} // namespace

std::string RawDeflate(const std::string& data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

uint32_t Crc(const std::string& data)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string LocalHeader(const Record& r)
{
    return Le32(0x04034b50) + Common(r) + Le16(0) + r.name;
}

std::string WithDirectory(const std::string& body, const std::vector<Record>& records)
{
    std::string central;
    for (const Record& r : records)
        central += Le32(0x02014b50) + Le16(0x0314) + Common(r) + Le16(0) + Le16(0) + Le16(r.disk) + Le16(0) +
                   Le32(0100644u << 16) + Le32(static_cast<uint32_t>(r.offset)) + r.name;
    const uint32_t count = static_cast<uint32_t>(records.size());
    return body + central + Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(count) + Le16(count) +
           Le32(static_cast<uint32_t>(central.size())) + Le32(static_cast<uint32_t>(body.size())) + Le16(0);
}

std::string RepeatedRecord(const std::string& name, size_t zeros, int copies, bool distinctDisks, bool distinctNames)
{
    const std::string content = RepeatedContent(zeros);
    const std::string packed = RawDeflate(content);
    Record r{name, 0, 8, Crc(content), static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(zeros)};
    const std::string body = LocalHeader(r) + packed;
    std::vector<Record> records(static_cast<size_t>(copies), r);
    for (int i = 0; i < copies; ++i) {
        if (distinctDisks) records[i].disk = static_cast<uint16_t>(i);
        if (distinctNames) records[i].name = name + "." + std::to_string(i);
    }
    return WithDirectory(body, records);
}

std::string QuotedOverlap(int files, size_t zeros)
{
    // From the last entry back: each one's content is the next one's local header followed by its content.
    std::vector<Record> records(static_cast<size_t>(files));
    std::vector<std::string> headers(records.size());
    const std::string kernel = RawDeflate(std::string(zeros, '\0'));
    std::string content(zeros, '\0');
    uint32_t packed = static_cast<uint32_t>(kernel.size());
    for (int i = files - 1; i >= 0; --i) {
        Record& r = records[static_cast<size_t>(i)];
        r.name = "f" + std::to_string(100000 + i); // one length for all, so every header has the same size
        r.method = 8;
        if (i < files - 1) {
            const std::string& next = headers[static_cast<size_t>(i) + 1];
            content = next + content;
            packed += 5 + static_cast<uint32_t>(next.size());
        }
        r.crc = Crc(content);
        r.packed = packed;
        r.size = static_cast<uint32_t>(content.size());
        headers[static_cast<size_t>(i)] = LocalHeader(r);
    }
    std::string body;
    for (int i = 0; i < files; ++i) {
        records[static_cast<size_t>(i)].offset = body.size();
        body += headers[static_cast<size_t>(i)];
        if (i == files - 1) {
            body += kernel;
        } else {
            // A stored block, not the last, holding the next local header as its bytes.
            const uint32_t len = static_cast<uint32_t>(headers[static_cast<size_t>(i) + 1].size());
            body += std::string(1, '\0') + Le16(len) + Le16(~len & 0xFFFF);
        }
    }
    return WithDirectory(body, records);
}

} // namespace crafted
