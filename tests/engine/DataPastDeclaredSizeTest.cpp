// Entries whose data decodes to megabytes more than their size says, one for each method the engine
// decodes: each fails, and decoding stops at the stated size instead of running on to the end of the data
// (a few stated bytes must never cost the decoding, or the disk space, of all that the data holds). The
// first stated bytes are the data's own, with their CRC, so only the size can tell.
#include "CommandRunner.h"
#include "DecodedBytes.h"
#include "LegacyEncoders.h"
#include "RawZip.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <sys/stat.h>

#include <functional>

namespace {

constexpr size_t kMiB = size_t(1) << 20;
constexpr size_t kPast = 4 * kMiB; // what the data holds beyond its stated size

// Rows of a table: compresses well and fast with every method.
std::string Rows(size_t size)
{
    std::string s;
    s.reserve(size + 64);
    for (uint32_t i = 0; s.size() < size; ++i) s += "row " + std::to_string(i) + " of the long table\n";
    s.resize(size);
    return s;
}

std::string RawDeflate(const std::string& data)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string Bzip2(const std::string& data)
{
    std::string out(data.size() + data.size() / 100 + 600, '\0');
    unsigned int size = static_cast<unsigned int>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                       static_cast<unsigned int>(data.size()), 1, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

// ZIP's LZMA: version, properties size, the five property bytes, then the raw stream with its end marker
// (the .lzma format's header less its eight size bytes).
std::string ZipLzma(const std::string& data)
{
    lzma_stream s = LZMA_STREAM_INIT;
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    EXPECT_EQ(lzma_alone_encoder(&s, &options), LZMA_OK);
    std::string alone(data.size() + data.size() / 2 + 4096, '\0');
    s.next_in = reinterpret_cast<const uint8_t*>(data.data());
    s.avail_in = data.size();
    s.next_out = reinterpret_cast<uint8_t*>(alone.data());
    s.avail_out = alone.size();
    EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
    alone.resize(s.total_out);
    lzma_end(&s);
    return std::string("\x10\x02\x05\x00", 4) + alone.substr(0, 5) + alone.substr(13);
}

std::string Zstd(const std::string& data)
{
    std::string out(ZSTD_compressBound(data.size()), '\0');
    const size_t n = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 1);
    EXPECT_FALSE(ZSTD_isError(n));
    out.resize(n);
    return out;
}

std::string Xz(const std::string& data)
{
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    size_t pos = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(0, LZMA_CHECK_CRC32, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                      data.size(), reinterpret_cast<uint8_t*>(out.data()), &pos, out.size()),
              LZMA_OK);
    out.resize(pos);
    return out;
}

// The compressed data of the one entry 7zz writes with switches (Deflate64 and PPMd have no library here);
// empty when 7zz is not installed.
std::string SevenZip(const std::string& switches, const std::string& data)
{
    if (!HaveProgram("7zz")) return {};
    TempDir tmp;
    WriteFile(tmp / "d", data);
    const CommandResult made = RunShell("7zz a -tzip -bd -bso0 " + switches + " w.zip d", tmp.Path());
    EXPECT_TRUE(made.Exited(0)) << made.Describe();
    const std::string zip = ReadFile(tmp / "w.zip");
    const auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int k = n - 1; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(zip[at + k]);
        return v;
    };
    return zip.substr(30 + le(26, 2) + le(28, 2), le(18, 4));
}

struct PastCase {
    const char* name;
    uint16_t method;
    uint16_t flags;
    size_t stated;                                       // the uncompressed size the records give
    std::function<std::string(const std::string&)> encode; // the compressed form of all the data
    size_t past = kPast;                                 // what the data holds beyond the stated size
    // Whether the entry fails. PPMd's data ends at the stated size (what follows may be a writer's end
    // marker), so its stated bytes read as a whole entry; its decoding must stop there all the same.
    bool fails = true;
    InflateLimits limits = {}; // how the engine inflates deflate
};

void PrintTo(const PastCase& c, std::ostream* os) { *os << c.name; }

const PastCase pastCases[] = {
    // The sizes must agree for a stored entry: it fails before any byte is read.
    {"stored", 0, 0, kMiB, [](const std::string& d) { return d; }},
    {"deflate", 8, 0, kMiB, RawDeflate},
    // Past 16 MiB a deflate entry is inflated in a buffer mapped for it, or streamed where that is too large.
    {"deflate_mapped", 8, 0, 17 * kMiB, RawDeflate},
    {"deflate_streamed", 8, 0, 17 * kMiB, RawDeflate, kPast, true, InflateLimits{16 * kMiB, 16 * kMiB}},
    {"deflate64", 9, 0, kMiB, [](const std::string& d) { return SevenZip("-mm=Deflate64 -mx=1", d); }},
    {"bzip2", 12, 0, kMiB, Bzip2},
    {"lzma", 14, 2, kMiB, ZipLzma},
    {"zstd", 93, 0, kMiB, Zstd},
    {"xz", 95, 0, kMiB, Xz},
    {"ppmd", 98, 0, kMiB, [](const std::string& d) { return SevenZip("-mm=PPMd:mem=16m:o=4", d); }, kPast, false},
    // The test's own encoders of the old methods are slow: less data past the size does.
    {"shrink", 1, 0, 256 * 1024, EncodeShrink, 2 * kMiB},
    {"reduce", 5, 0, 256 * 1024, [](const std::string& d) { return EncodeReduce(d, 4, 0); }, kMiB},
};

// The entry of method whose compressed data decodes to all, with stated bytes of it in the records: the
// entry fails (or passes, as fails says) and no call decodes, writes or holds more than stated bytes of it.
void ExpectNoMoreThanStated(uint16_t method, uint16_t flags, const std::string& compressed, const std::string& all,
                            size_t stated, bool fails, const InflateLimits& limits = {})
{
    TempDir tmp;
    const std::string archive = tmp / "past.zip";
    WriteFile(archive, RawZip({{"past.txt", method, flags, 63, compressed, all.substr(0, stated)}}));

    CZipEngine engine;
    engine.SetInflateLimits(limits);
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    DecodedBytes decoded;
    engine.RegisterCallback(&decoded, cbTest | cbExtract);
    const auto failed = [](const std::function<bool()>& run) {
        try {
            return !run();
        } catch (const CZipException&) {
            return true;
        }
    };

    EXPECT_EQ(failed([&] { return engine.TestEntry(0); }), fails);
    EXPECT_LE(decoded.total, stated);

    decoded.total = 0;
    const std::string out = tmp / "out";
    EXPECT_EQ(failed([&] { return engine.ExtractEntry(0, out); }), fails);
    EXPECT_LE(decoded.total, stated);
    struct stat st{};
    if (::stat((out + "/past.txt").c_str(), &st) == 0) EXPECT_LE(static_cast<uint64_t>(st.st_size), stated);

    decoded.total = 0;
    std::vector<uint8_t> memory;
    EXPECT_EQ(failed([&] { return engine.ExtractEntryToMemory(0, memory); }), fails);
    EXPECT_LE(decoded.total, stated);
    EXPECT_LE(memory.size(), stated);
}

class DataPastDeclaredSize : public ::testing::TestWithParam<PastCase> {};

TEST_P(DataPastDeclaredSize, FailsAndDecodesNoMoreThanTheStatedSize)
{
    const PastCase& c = GetParam();
    const std::string all = Rows(c.stated + c.past);
    const std::string compressed = c.encode(all);
    if (compressed.empty()) GTEST_SKIP() << "7zz is not installed";
    ExpectNoMoreThanStated(c.method, c.flags, compressed, all, c.stated, c.fails, c.limits);
}

// No encoder of Implode is at hand: the corpus's entry of 11560 bytes, stated as 1000.
TEST(DataPastDeclaredSizeImplode, FailsAndDecodesNoMoreThanTheStatedSize)
{
    const std::string source =
        std::string(KESTRUNE_CORPUS_DIR) + "/commons-compress/src/test/resources/imploding-8Kdict-3trees.zip";
    const std::string bytes = ReadFile(source);
    CZipEngine corpus;
    corpus.Open(source, CZipEngine::zipOpenReadOnly);
    EntryInfo info;
    ASSERT_TRUE(corpus.GetEntryInfo(0, info));
    std::vector<uint8_t> all;
    ASSERT_TRUE(corpus.ExtractEntryToMemory(0, all));
    // The one entry's local header is at the start: its flags pick the window and the trees.
    const auto field = [&](size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
    ASSERT_EQ(field(8), 6);
    const std::string data = bytes.substr(30 + field(26) + field(28), static_cast<size_t>(info.compressedSize));
    ExpectNoMoreThanStated(6, static_cast<uint16_t>(field(6)), data, std::string(all.begin(), all.end()), 1000, true);
}

INSTANTIATE_TEST_SUITE_P(Methods, DataPastDeclaredSize, ::testing::ValuesIn(pastCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
