// Archives whose names are neither UTF-8 nor code page 437 read with a chosen character set; names marked
// UTF-8 stay UTF-8, and a chooser picks the set per archive path.
#include "CommandRunner.h"
#include "NameEncoding.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

namespace {

// Writes an archive whose names are the raw bytes of `encoding` with the UTF-8 flag off, made on an MS-DOS
// host, as old Windows tools wrote them. Python's zipfile would set the flag for any non-ASCII name, so the
// names go in as ASCII stand-ins of the same length and are replaced byte for byte afterwards.
const char* const kMakeScript = R"(import sys, zipfile
path, encoding, utf8name = sys.argv[1], sys.argv[2], sys.argv[3]
names = sys.argv[4:]
raws = [n.encode(encoding) for n in names]
marks = [("@%02d" % i).encode() + b"Q" * (len(r) - 3) for i, r in enumerate(raws)]
with zipfile.ZipFile(path, "w") as z:
    for n, mark in zip(names, marks):
        info = zipfile.ZipInfo(mark.decode("ascii"), (2021, 3, 4, 5, 6, 8))
        info.create_system = 0
        z.writestr(info, ("data of " + n).encode())
    z.writestr(utf8name, b"flagged")
data = open(path, "rb").read()
for raw, mark in zip(raws, marks):
    data = data.replace(mark, raw)
open(path, "wb").write(data))";

struct EncodingCase {
    const char* name;
    const char* python;  // Python's codec name
    const char* iconv;   // the name the engine is given
    std::vector<std::string> names;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

const EncodingCase encodingCases[] = {
    {"cp866", "cp866", "CP866", {"Привет.txt", "папка/файл.txt"}},
    // 表 and ソ end in byte 0x5C, which must not become a separator.
    {"shift_jis", "shift_jis", "SHIFT_JIS", {"日本語.txt", "表示/ソフト.txt"}},
    {"cp1251", "cp1251", "CP1251", {"Документ.doc"}},
};

const char* const kUtf8Name = "ünïcode.txt";

std::vector<std::string> Names(CZipEngine& engine)
{
    std::vector<std::string> names;
    EntryInfo info;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i)
        if (engine.GetEntryInfo(i, info)) names.push_back(info.fileName);
    return names;
}

class EncodedNames : public ::testing::TestWithParam<EncodingCase> {
protected:
    void SetUp() override
    {
        if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
        std::vector<std::string> argv = {"python3", "-c", kMakeScript, m_archive, GetParam().python, kUtf8Name};
        argv.insert(argv.end(), GetParam().names.begin(), GetParam().names.end());
        CommandResult made = RunCommand(argv);
        ASSERT_TRUE(made.Exited(0)) << made.Describe();
    }
    TempDir m_tmp;
    std::string m_archive = m_tmp / "names.zip";
};

TEST_P(EncodedNames, ChosenCharacterSetDecodesTheNamesAndExtractsUnderThem)
{
    const EncodingCase& c = GetParam();
    CZipEngine engine;
    ASSERT_TRUE(engine.SetNameEncoding(c.iconv));
    engine.Open(m_archive, CZipEngine::zipOpenReadOnly);
    EXPECT_EQ(engine.GetNameEncoding(), c.iconv);
    std::vector<std::string> expected = c.names;
    expected.push_back(kUtf8Name); // marked UTF-8: not touched by the choice
    EXPECT_EQ(Names(engine), expected);
    for (uint32_t i = 0; i < c.names.size(); ++i) {
        ASSERT_TRUE(engine.ExtractEntry(i, m_tmp / "out"));
        EXPECT_EQ(ReadFile(m_tmp / ("out/" + c.names[i])), "data of " + c.names[i]);
    }
}

TEST_P(EncodedNames, WithoutAChoiceTheNamesAreCodePage437AndDifferent)
{
    CZipEngine engine;
    engine.Open(m_archive, CZipEngine::zipOpenReadOnly);
    EXPECT_EQ(engine.GetNameEncoding(), "");
    const std::vector<std::string> names = Names(engine);
    ASSERT_EQ(names.size(), GetParam().names.size() + 1);
    EXPECT_NE(names[0], GetParam().names[0]);
    EXPECT_EQ(names.back(), kUtf8Name);
}

// The chooser is asked with the path at every open; its answer wins over the engine's set character set.
TEST_P(EncodedNames, ChooserPicksTheCharacterSetPerArchive)
{
    const EncodingCase& c = GetParam();
    CZipEngine engine;
    std::vector<std::string> asked;
    engine.SetNameCharsetChooser([&](const std::string& path) {
        asked.push_back(path);
        return path == m_archive ? NameCharset::Make(c.iconv) : nullptr;
    });
    engine.Open(m_archive, CZipEngine::zipOpenReadOnly);
    EXPECT_EQ(Names(engine)[0], c.names[0]);
    engine.Close();
    const std::string copy = m_tmp / "copy.zip";
    WriteFile(copy, ReadFile(m_archive));
    engine.Open(copy, CZipEngine::zipOpenReadOnly);
    EXPECT_NE(Names(engine)[0], c.names[0]);
    EXPECT_EQ(asked, (std::vector<std::string>{m_archive, copy}));
}

INSTANTIATE_TEST_SUITE_P(Python, EncodedNames, ::testing::ValuesIn(encodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodedNamesOptions, UnknownNameIsRefusedAndEmptyIsAutomatic)
{
    CZipEngine engine;
    EXPECT_FALSE(engine.SetNameEncoding("NO-SUCH-CHARSET"));
    EXPECT_TRUE(engine.SetNameEncoding("CP866"));
    EXPECT_TRUE(engine.SetNameEncoding(""));
    EXPECT_EQ(NameCharset::Make("NO-SUCH-CHARSET"), nullptr);
}

// Bytes that are not text of the chosen set keep the automatic decoding rather than failing the archive.
TEST(EncodedNamesOptions, UndecodableNameKeepsItsAutomaticDecoding)
{
    auto sjis = NameCharset::Make("SHIFT_JIS");
    ASSERT_NE(sjis, nullptr);
    std::string out;
    EXPECT_FALSE(sjis->Decode("\x81", out)); // a lead byte without its trail byte
    EXPECT_TRUE(sjis->Decode("\x93\xfa\x96\x7b", out));
    EXPECT_EQ(out, "日本");
}

} // namespace
