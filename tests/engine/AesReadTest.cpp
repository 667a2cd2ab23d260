// WinZip AES archives made by 7zz and bsdtar (AE-1/AE-2, 128/192/256 bits) test and extract byte-identical;
// a wrong password is 110, damaged data fails its authentication code.
#include "CommandRunner.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Reads AES archives written by other tools and checks that the engine decodes them, refuses wrong
// passwords and tells damaged data from a wrong password. Make runs the shell command of an
// AesCase in the input folder, which has to be filled beforehand, and puts the archive beside that
// folder so that it cannot pack itself. The parameterised tests then walk all entries and compare
// them with the contents MakeInputs returned. A case whose program is not installed is skipped
// rather than failed.
struct AesCase {
    // Also becomes the last part of the gtest name, so it has to be unique and made of letters,
    // digits and underscores.
    const char* name;
    const char* program;
    const char* command; // run in the folder of the inputs, writing $OUT with password "PW"
};

// gtest finds this by argument lookup, so it must stay in the namespace of AesCase. Without it a
// failure would print the raw bytes of the struct.
void PrintTo(const AesCase& c, std::ostream* os) { *os << c.name; }

// AesDamagedData picks aesCases[2], the plain 7zz AES-256 case, so new cases belong after it. The
// stored names have to equal the input names: bsdtar is given * because it would store
// "./text.txt" for a dot.
const AesCase aesCases[] = {
    {"7zz_aes128", "7zz", "7zz a -tzip -bd -bso0 -mem=AES128 -pPW \"$OUT\" ."},
    {"7zz_aes192", "7zz", "7zz a -tzip -bd -bso0 -mem=AES192 -pPW \"$OUT\" ."},
    {"7zz_aes256", "7zz", "7zz a -tzip -bd -bso0 -mem=AES256 -pPW \"$OUT\" ."},
    {"7zz_aes256_lzma", "7zz", "7zz a -tzip -bd -bso0 -mm=LZMA -mem=AES256 -pPW \"$OUT\" ."},
    {"bsdtar_aes128", "bsdtar", "bsdtar --format zip --options zip:encryption=aes128 --passphrase PW -cf \"$OUT\" *"},
    {"bsdtar_aes256", "bsdtar", "bsdtar --format zip --options zip:encryption=aes256 --passphrase PW -cf \"$OUT\" *"},
};

// Inputs: text that compresses, random bytes past one AES keystream run, a tiny and an empty file.
std::map<std::string, std::string> MakeInputs(const std::string& dir)
{
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "row " + std::to_string(i % 331) + " of the table\n";
    std::map<std::string, std::string> files = {
        {"text.txt", text}, {"random.bin", PseudoRandomBytes(200003, 7)}, {"tiny.txt", "hi"}, {"empty.txt", ""}};
    for (const auto& [name, bytes] : files) WriteFile(dir + "/" + name, bytes);
    return files;
}

std::string Make(const AesCase& c, const TempDir& tmp)
{
    const std::string out = tmp / "aes.zip";
    // OUT is exported on a line of its own, because the shell expands "$OUT" before an assignment
    // placed in front of the same command would take effect.
    CommandResult made = RunShell(std::string("export OUT='") + out + "'\n" + c.command, tmp / "in");
    // EXPECT and not ASSERT, since gtest's fatal checks can only be used in functions returning
    // void.
    EXPECT_TRUE(made.Exited(0)) << made.Describe();
    return out;
}

class AesPeerArchive : public ::testing::TestWithParam<AesCase> {};

TEST_P(AesPeerArchive, TestsAndExtractsExactlyWithThePassword)
{
    const AesCase& c = GetParam();
    if (!HaveProgram(c.program)) GTEST_SKIP() << c.program << " is not installed";
    TempDir tmp;
    const auto files = MakeInputs(tmp / "in");
    const std::string archive = Make(c, tmp);

    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    // An equal count also shows that the tool added no entry for the folder itself.
    ASSERT_EQ(engine.GetEntryCount(), files.size());
    ASSERT_TRUE(engine.SetPassword("PW"));
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(i, info));
        // bsdtar leaves empty files unencrypted.
        EXPECT_TRUE(info.IsEncrypted() || info.uncompressedSize == 0) << info.fileName;
        EXPECT_TRUE(engine.TestEntry(i)) << info.fileName;
        std::vector<uint8_t> data;
        ASSERT_TRUE(engine.ExtractEntryToMemory(i, data)) << info.fileName;
        EXPECT_EQ(std::string(data.begin(), data.end()), files.at(info.fileName)) << info.fileName;
    }
    // One entry also goes through extraction to disk; the loop above covers testing and extraction
    // to memory.
    ASSERT_TRUE(engine.ExtractEntry(0, tmp / "out"));
}

TEST_P(AesPeerArchive, WrongOrMissingPasswordIsIncorrectPassword)
{
    const AesCase& c = GetParam();
    if (!HaveProgram(c.program)) GTEST_SKIP() << c.program << " is not installed";
    TempDir tmp;
    MakeInputs(tmp / "in");
    const std::string archive = Make(c, tmp);
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    for (const char* password : {"pw", ""}) {
        engine.SetPassword(password);
        for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
            EntryInfo info;
            engine.GetEntryInfo(i, info);
            // An unencrypted entry passes whatever the password is, so it says nothing here.
            if (!info.IsEncrypted()) continue;
            // Caught by hand instead of with EXPECT_THROW, because the cause inside the exception
            // is what matters.
            try {
                engine.TestEntry(i);
                ADD_FAILURE() << "entry " << i << " passed with password '" << password << "'";
            } catch (const CZipException& e) {
                EXPECT_EQ(e.m_iCause, CZipException::badPassword) << e.what();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, AesPeerArchive, ::testing::ValuesIn(aesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Flips one byte in the middle of an entry's encrypted data: the authentication code no longer matches.
TEST(AesDamagedData, FailsItsAuthenticationCodeAsDamagedData)
{
    if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
    TempDir tmp;
    std::string text;
    // 5000 lines make 48890 bytes, which still leave kilobytes of data once deflated.
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
    WriteFile(tmp / "in/a.txt", text);
    const std::string archive = Make(aesCases[2], tmp);
    {
        std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
        // local header 30 + name 5 + extra field; the data starts well before byte 200 and runs for kilobytes
        f.seekp(400);
        char b;
        f.seekg(400);
        f.get(b);
        // Reading the byte moved the position to 401, and a file stream needs a seek between a
        // read and a write. Without this the next byte would be overwritten.
        f.seekp(400);
        // The XOR changes one bit, so the byte differs whatever its value was.
        f.put(static_cast<char>(b ^ 0x20));
    }
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    engine.SetPassword("PW");
    try {
        engine.TestEntry(0);
        ADD_FAILURE() << "damaged AES data passed";
    } catch (const CZipException& e) {
        // The salt and password verifier lie in front of the changed byte and still match, so the
        // cause has to be the file and not the password.
        EXPECT_EQ(e.m_iCause, CZipException::badZipFile) << e.what();
        EXPECT_EQ(e.m_detailCode, ZipDetail::aesAuthCodeMismatch) << e.m_detail;
    }
}

} // namespace
