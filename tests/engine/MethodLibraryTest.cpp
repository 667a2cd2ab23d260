// The methods read through libraries: Zstandard and XZ entries written here field by field read back as
// peers read them, LZMA reads with its end marker whatever flag bit 1 says, and damaged data of every
// such method is an error that names the method and its decoder, never zlib.
#include "CommandRunner.h"
#include "RawZip.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

#include <random>

namespace {

std::string Text(size_t lines, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s;
    for (size_t i = 0; i < lines; ++i)
        s += "line " + std::to_string(rng() % 5000) + " of words " + std::to_string(i % 37) + "\n";
    return s;
}

std::string Bytes(const std::string& text)
{
    std::string s = text;
    std::mt19937 rng(11);
    for (char& c : s)
        if (rng() % 7 == 0) c = static_cast<char>(rng());
    return s;
}

std::string ZstdFrame(const std::string& data, bool contentSize, bool checksum)
{
    ZSTD_CCtx* c = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, 5);
    ZSTD_CCtx_setParameter(c, ZSTD_c_contentSizeFlag, contentSize ? 1 : 0);
    ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, checksum ? 1 : 0);
    std::string out(ZSTD_compressBound(data.size()), '\0');
    // The streaming call leaves the size out of the header when asked to, as a pipe's writer does.
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    ZSTD_outBuffer o{out.data(), out.size(), 0};
    const size_t left = ZSTD_compressStream2(c, &o, &in, ZSTD_e_end);
    EXPECT_EQ(left, 0u);
    ZSTD_freeCCtx(c);
    out.resize(o.pos);
    return out;
}

std::string Xz(const std::string& data, lzma_check check)
{
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    size_t pos = 0;
    const lzma_ret r = lzma_easy_buffer_encode(6, check, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                               data.size(), reinterpret_cast<uint8_t*>(out.data()), &pos, out.size());
    EXPECT_EQ(r, LZMA_OK);
    out.resize(pos);
    return out;
}

std::string EngineBytes(CZipEngine& engine, uint32_t index)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(engine.ExtractEntryToMemory(index, out));
    return std::string(out.begin(), out.end());
}

// Peers that print one entry's bytes: the archive and the name follow.
constexpr const char* kSevenZip = "7zz e -so";
constexpr const char* kBsdtar = "bsdtar -xOf";
constexpr const char* kPython =
    "python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))'";

// The archive's entries through the engine and through each peer, each against the bytes it was made from.
void ExpectReadsBack(const std::vector<RawEntry>& entries, const std::vector<const char*>& peers)
{
    TempDir tmp;
    const std::string archive = tmp / "methods.zip";
    WriteFile(archive, RawZip(entries));
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    ASSERT_EQ(engine.GetEntryCount(), entries.size());
    for (uint32_t i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(engine.TestEntry(i)) << entries[i].name;
        EXPECT_EQ(EngineBytes(engine, i), entries[i].original) << entries[i].name;
        for (const char* peer : peers) {
            const std::string program = std::string(peer).substr(0, std::string(peer).find(' '));
            if (!HaveProgram(program)) continue;
            const CommandResult r = RunShell(std::string(peer) + " '" + archive + "' '" + entries[i].name + "'");
            EXPECT_TRUE(r.Exited(0)) << entries[i].name << ": " << r.Describe();
            EXPECT_EQ(r.out, entries[i].original) << entries[i].name << " (" << program << ")";
        }
    }
}

constexpr uint16_t kZstd = 93;
constexpr uint16_t kXz = 95;

TEST(ZstdEntry, FramesOfEveryShapeReadAsPeersReadThem)
{
    const std::string text = Text(4000, 1);
    const std::string bytes = Bytes(text);
    std::vector<RawEntry> entries = {
        {"sized", kZstd, 0, 63, ZstdFrame(text, true, false), text},
        {"unsized-with-checksum", kZstd, 0, 63, ZstdFrame(bytes, false, true), bytes},
        // Two frames back to back, as a writer flushing between pieces makes.
        {"two-frames", kZstd, 0, 63, ZstdFrame(text, true, true) + ZstdFrame(bytes, false, false), text + bytes},
        {"empty", kZstd, 0, 63, ZstdFrame("", true, false), ""},
    };
    ExpectReadsBack(entries, {kSevenZip, kBsdtar});
}

TEST(XzEntry, StreamsWithEachCheckReadAsPeersReadThem)
{
    const std::string text = Text(4000, 2);
    const std::string bytes = Bytes(text);
    std::vector<RawEntry> entries = {
        {"crc64", kXz, 0, 63, Xz(text, LZMA_CHECK_CRC64), text},
        {"sha256", kXz, 0, 63, Xz(bytes, LZMA_CHECK_SHA256), bytes},
        {"no-check", kXz, 0, 63, Xz(text, LZMA_CHECK_NONE), text},
    };
    ExpectReadsBack(entries, {kSevenZip, kBsdtar});
    // 7-Zip stops at the size of an empty entry and calls the stream's index and footer data after the end.
    ExpectReadsBack({{"empty", kXz, 0, 63, Xz("", LZMA_CHECK_CRC32), ""}}, {kBsdtar});
}

// The first entry's method, flags and data in a ZIP another program wrote.
struct StoredEntry {
    uint16_t method = 0;
    uint16_t flags = 0;
    std::string data;
};

StoredEntry FirstEntry(const std::string& archive)
{
    const std::string bytes = ReadFile(archive);
    const auto at = [&](size_t i, int n) {
        uint32_t v = 0;
        for (int k = n - 1; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(bytes[i + k]);
        return v;
    };
    StoredEntry e;
    e.flags = static_cast<uint16_t>(at(6, 2));
    e.method = static_cast<uint16_t>(at(8, 2));
    e.data = bytes.substr(30 + at(26, 2) + at(28, 2), at(18, 4));
    return e;
}

struct LzmaCase {
    const char* name;
    const char* writer; // how the entry is made, in the folder holding t.txt
    bool flagBit1;      // what the rewritten headers say about an end marker
};

void PrintTo(const LzmaCase& c, std::ostream* os) { *os << c.name; }

const LzmaCase lzmaCases[] = {
    {"marker_announced", "7zz a -tzip -bso0 -mm=LZMA w.zip t.txt", true},
    // The marker is there, the flag does not say so: the size tells where the data ends anyway.
    {"marker_unannounced", "7zz a -tzip -bso0 -mm=LZMA w.zip t.txt", false},
    {"no_marker", "7zz a -tzip -bso0 -mm=LZMA:eos=off w.zip t.txt", false},
    // Announced but missing: the data ends exactly at the size.
    {"marker_announced_but_missing", "7zz a -tzip -bso0 -mm=LZMA:eos=off w.zip t.txt", true},
    {"python_zipfile", "python3 -c \"import zipfile; zipfile.ZipFile('w.zip', 'w', zipfile.ZIP_LZMA).write('t.txt')\"",
     true},
};

class LzmaEndMarker : public ::testing::TestWithParam<LzmaCase> {};

TEST_P(LzmaEndMarker, ReadsWhateverFlagBit1Says)
{
    const LzmaCase& c = GetParam();
    if (!HaveProgram("7zz") || !HaveProgram("python3")) GTEST_SKIP() << "7zz or python3 is not installed";
    TempDir tmp;
    const std::string text = Text(3000, 3);
    WriteFile(tmp / "t.txt", text);
    const CommandResult made = RunShell(c.writer, tmp.Path());
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    StoredEntry e = FirstEntry(tmp / "w.zip");
    ASSERT_EQ(e.method, 14);
    const uint16_t flags = static_cast<uint16_t>(c.flagBit1 ? (e.flags | 2) : (e.flags & ~2));
    // 7-Zip extracts the same bytes but calls a marker the flag does not match a header error; Python and
    // libarchive read every case as the engine does.
    ExpectReadsBack({{"t.txt", 14, flags, 63, e.data, text}}, {kPython, kBsdtar});
}

INSTANTIATE_TEST_SUITE_P(Writers, LzmaEndMarker, ::testing::ValuesIn(lzmaCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DamageCase {
    const char* name;
    const char* writer; // makes w.zip from t.txt; empty: a Zstandard or XZ entry made here
    uint16_t method;
    const char* named;  // what the message must name
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase damageCases[] = {
    {"zstd", "", kZstd, "libzstd"},
    {"xz", "", kXz, "liblzma"},
    {"lzma", "7zz a -tzip -bso0 -mm=LZMA w.zip t.txt", 14, "liblzma"},
    {"bzip2", "7zz a -tzip -bso0 -mm=BZip2 w.zip t.txt", 12, "libbz2"},
    {"deflate64", "7zz a -tzip -bso0 -mm=Deflate64 w.zip t.txt", 9, "Deflate64"},
};

class LibraryDamage : public ::testing::TestWithParam<DamageCase> {};

// The data cut in half: an error of the engine's data code whose message names the method's own decoder.
TEST_P(LibraryDamage, CutShortDataNamesItsDecoderNotZlib)
{
    const DamageCase& c = GetParam();
    TempDir tmp;
    const std::string text = Text(3000, 4);
    std::string data;
    if (*c.writer) {
        if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
        WriteFile(tmp / "t.txt", text);
        const CommandResult made = RunShell(c.writer, tmp.Path());
        ASSERT_TRUE(made.Exited(0)) << made.Describe();
        const StoredEntry e = FirstEntry(tmp / "w.zip");
        ASSERT_EQ(e.method, c.method);
        data = e.data;
    } else {
        data = c.method == kZstd ? ZstdFrame(text, true, true) : Xz(text, LZMA_CHECK_CRC64);
    }
    data.resize(data.size() / 2);
    WriteFile(tmp / "cut.zip", RawZip({{"t.txt", c.method, 0, 63, data, text}}));
    CZipEngine engine;
    engine.Open(tmp / "cut.zip", CZipEngine::zipOpenReadOnly);
    try {
        engine.TestEntry(0);
        ADD_FAILURE() << "cut data passed";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::methodData) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("Zlib"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, LibraryDamage, ::testing::ValuesIn(damageCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
