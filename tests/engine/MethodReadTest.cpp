// Deflate64, bzip2 and LZMA entries made by 7zz test and extract byte-identical; damaged data is an error.
#include "CommandRunner.h"
#include "RawZip.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct MethodCase {
    const char* name;
    const char* method; // 7zz's -mm value
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

const MethodCase methodCases[] = {
    {"deflate64", "Deflate64"},
    {"bzip2", "BZip2"},
    {"lzma_with_end_marker", "LZMA"},
    {"lzma_without_end_marker", "LZMA:eos=off"},
};

// Long repeats at distances past 32 KiB (Deflate64's distance codes 30 and 31; 7-Zip keeps its matches to
// 257 bytes, so the 16-bit length code is checked in MethodDeflate64Test), text, random bytes, a tiny and an
// empty file.
std::map<std::string, std::string> MakeInputs(const std::string& dir)
{
    const std::string block = PseudoRandomBytes(40000, 3);
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "entry " + std::to_string(i % 713) + " repeats\n";
    std::map<std::string, std::string> files = {
        {"repeats.bin", block + block + block.substr(0, 30000) + std::string(70000, '\0') + block},
        {"text.txt", text},
        {"random.bin", PseudoRandomBytes(100000, 9)},
        {"tiny.txt", "x"},
        {"empty.txt", ""},
    };
    for (const auto& [name, bytes] : files) WriteFile(dir + "/" + name, bytes);
    return files;
}

std::string Make(const MethodCase& c, const TempDir& tmp)
{
    const std::string out = tmp / "m.zip";
    CommandResult made =
        RunShell(std::string("7zz a -tzip -bd -bso0 -mm=") + c.method + " '" + out + "' .", tmp / "in");
    EXPECT_TRUE(made.Exited(0)) << made.Describe();
    return out;
}

class MethodPeerArchive : public ::testing::TestWithParam<MethodCase> {};

TEST_P(MethodPeerArchive, TestsAndExtractsExactly)
{
    if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
    TempDir tmp;
    const auto files = MakeInputs(tmp / "in");
    const std::string archive = Make(GetParam(), tmp);
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    ASSERT_EQ(engine.GetEntryCount(), files.size());
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(i, info));
        EXPECT_TRUE(engine.TestEntry(i)) << info.fileName;
        ASSERT_TRUE(engine.ExtractEntry(i, tmp / "out")) << info.fileName;
        EXPECT_EQ(ReadFile(tmp / ("out/" + info.fileName)), files.at(info.fileName)) << info.fileName;
    }
}

// A byte flipped inside the largest entry's data: a decoding error or a CRC mismatch, never success.
TEST_P(MethodPeerArchive, DamagedDataFails)
{
    if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
    TempDir tmp;
    std::string text;
    for (int i = 0; i < 30000; ++i) text += "entry " + std::to_string(i % 713) + " repeats\n";
    WriteFile(tmp / "in/text.txt", text);
    const std::string archive = Make(GetParam(), tmp);
    {
        std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(300);
        char b;
        f.get(b);
        f.seekp(300);
        f.put(static_cast<char>(b ^ 0x55));
    }
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    try {
        engine.TestEntry(0);
        ADD_FAILURE() << "damaged data passed";
    } catch (const CZipException& e) {
        const int code = e.m_iCause;
        EXPECT_TRUE(code == CZipException::methodData || code == CZipException::badCrc ||
                    code == CZipException::badZipFile)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(SevenZip, MethodPeerArchive, ::testing::ValuesIn(methodCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A method the engine does not decode still names itself.
TEST(MethodUnsupported, WavPackIsCode117WithItsName)
{
    TempDir tmp;
    WriteFile(tmp / "w.zip", RawZip({{"a.wav", 97, 0, 63, "not decoded", "whatever"}}));
    CZipEngine engine;
    engine.Open(tmp / "w.zip", CZipEngine::zipOpenReadOnly);
    try {
        engine.TestEntry(0);
        ADD_FAILURE() << "WavPack passed";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::unsupportedMethod);
        EXPECT_EQ(e.m_detailCode, ZipDetail::methodByName);
        EXPECT_EQ(e.m_detail, "WavPack");
    }
}

} // namespace
