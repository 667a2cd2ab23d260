// A local header that contradicts its central record fails that entry's test; extraction still goes by the
// central directory, as unzip and 7-Zip extract such entries.
#include "TempTree.h"
#include "ZipBytes.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

namespace {

struct MismatchCase {
    const char* label;
    std::function<void(ZipBytesEntry&)> damage;
    const char* reason; // words of the entry's failure
};

void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.label; }

const MismatchCase mismatchCases[] = {
    {"CRC all ones", [](ZipBytesEntry& e) { e.localCrc = 0xFFFFFFFF; }, "CRC ffffffff"},
    {"CRC off by one bit", [](ZipBytesEntry& e) { e.localCrc = 0x0D4A1185 ^ 1; }, "CRC 0d4a1184"},
    {"another name", [](ZipBytesEntry& e) { e.localName = "evil.sh"; }, "names it 'evil.sh'"},
    {"name of another case", [](ZipBytesEntry& e) { e.localName = "Data.txt"; }, "names it 'Data.txt'"},
    {"method", [](ZipBytesEntry& e) { e.localMethod = 8; }, "method 8"},
    {"compressed size", [](ZipBytesEntry& e) { e.localCompressedSize = 3; }, "sizes 3/"},
    {"uncompressed size", [](ZipBytesEntry& e) { e.localUncompressedSize = 100000; }, "/100000"},
};

class LocalHeaderMismatch : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(LocalHeaderMismatch, TestFailsTheEntryAndExtractionTrustsTheDirectory)
{
    ZipBytesArchive a;
    a.entries = {{"first.txt", "untouched"}, {"data.txt", "hello world"}};
    GetParam().damage(a.entries[1]);
    TempDir tmp;
    WriteFile(tmp / "a.zip", BuildZipBytes(a));
    CZipEngine engine;
    engine.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    EXPECT_TRUE(engine.TestEntry(0));
    try {
        engine.TestEntry(1);
        FAIL() << "the contradicting local header passed the test";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::badZipFile);
        EXPECT_NE(e.GetErrorMessage().find(GetParam().reason), std::string::npos) << e.GetErrorMessage();
    }
    std::vector<uint8_t> data;
    ASSERT_TRUE(engine.ExtractEntryToMemory(1, data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "hello world");
}

INSTANTIATE_TEST_SUITE_P(Fields, LocalHeaderMismatch, ::testing::ValuesIn(mismatchCases));

// Writers with a Unicode path field (0x7075) in both headers fill the stored stand-in names differently.
TEST(LocalHeaderAgrees, UnicodePathNamesAreComparedWhenBothHeadersHaveOne)
{
    const auto unicodePath = [](const std::string& stored, const std::string& utf8) {
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
        return ZipExtraBlock(0x7075, std::string(1, '\x01') + ZipLe32(crc) + utf8);
    };
    const struct {
        const char* label;
        std::string localUtf8;
        bool agrees;
    } cases[] = {
        {"same Unicode name, other stand-ins", "F\xc3\xb6.txt", true},
        {"another Unicode name", "evil.sh", false},
    };
    for (const auto& c : cases) {
        ZipBytesArchive a;
        ZipBytesEntry e{"F\x94.txt", "data"};
        e.host = 0;
        e.localName = "Fxx.txt";
        e.centralExtra = unicodePath("F\x94.txt", "F\xc3\xb6.txt");
        e.localExtra = unicodePath("Fxx.txt", c.localUtf8);
        a.entries = {e};
        TempDir tmp;
        WriteFile(tmp / "a.zip", BuildZipBytes(a));
        CZipEngine engine;
        engine.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
        bool passed = false;
        try {
            passed = engine.TestEntry(0);
        } catch (const CZipException&) {
        }
        EXPECT_EQ(passed, c.agrees) << c.label;
    }
}

TEST(LocalHeaderAgrees, ValuesDeferredToADataDescriptorAreNotCompared)
{
    // Flag bit 3: the local CRC and sizes are zero, the real ones follow the data.
    ZipBytesArchive a;
    ZipBytesEntry e{"streamed.txt", "hello world"};
    e.flags = 0x0008;
    e.localCrc = 0;
    e.localCompressedSize = 0;
    e.localUncompressedSize = 0;
    e.data += std::string("PK\x07\x08", 4) + ZipLe32(0x0D4A1185) + ZipLe32(11) + ZipLe32(11);
    a.entries = {e};
    std::string bytes = BuildZipBytes(a);
    // The builder's central sizes and CRC cover the descriptor too; give the central record the real ones.
    const size_t central = bytes.find("PK\x01\x02");
    bytes.replace(central + 16, 12, ZipLe32(0x0D4A1185) + ZipLe32(11) + ZipLe32(11));
    TempDir tmp;
    WriteFile(tmp / "a.zip", bytes);
    CZipEngine engine;
    engine.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    EXPECT_TRUE(engine.TestEntry(0));
}

} // namespace
