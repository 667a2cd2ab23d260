// Files added with AES on are WinZip AES-256 (AE-2) entries that 7zz and bsdtar test and extract exactly,
// and that read back through the engine; without the option the traditional method stays.
#include "CommandRunner.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

namespace {

// A small file (written in one piece), an incompressible one past the streaming limit (stored after deflate
// did not shrink it), a compressible one and an empty one.
std::map<std::string, std::string> MakeInputs(const std::string& dir)
{
    std::string text;
    // Lines "record 0" to "record 49999" make 638890 bytes, well below the 16 MiB of large.bin.
    for (int i = 0; i < 50000; ++i) text += "record " + std::to_string(i) + "\n";
    std::map<std::string, std::string> files = {{"text.txt", text},
                                                {"large.bin", PseudoRandomBytes((16u << 20) + 4096, 5)},
                                                {"tiny.txt", "a"},
                                                {"empty.txt", ""}};
    // The map is sorted by name, so AddAll adds empty.txt, large.bin, text.txt and tiny.txt in
    // that order.
    for (const auto& [name, bytes] : files) WriteFile(dir + "/" + name, bytes);
    return files;
}

std::string AddAll(const TempDir& tmp, const std::map<std::string, std::string>& files, bool aes)
{
    const std::string archive = tmp / "made.zip";
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipCreate);
    // Only the names are used here. The content is read from the files under in/, which must have
    // been written before the call.
    for (const auto& entry : files) {
        EXPECT_TRUE(engine.SetPassword("Secret 1", aes ? CZipEngine::encryptAes256 : CZipEngine::encryptTraditional));
        EXPECT_TRUE(engine.AddFile(tmp / ("in/" + entry.first), 9, false));
    }
    engine.SetPassword(nullptr);
    // Closed before the path is returned, because the callers open the archive at once with other
    // programs or a second engine.
    engine.Close();
    return archive;
}

TEST(AesAdd, PeersTestAndExtractTheEntriesExactly)
{
    TempDir tmp;
    const auto files = MakeInputs(tmp / "in");
    const std::string archive = AddAll(tmp, files, true);
    // A program that is not installed drops only its own part of the test; the rest still runs.
    if (HaveProgram("7zz")) {
        CommandResult tested = RunShell("7zz t -bd '-pSecret 1' '" + archive + "'");
        EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
        CommandResult listed = RunShell("7zz l -slt '" + archive + "' | grep '^Method = '");
        // The text shrinks and is listed as Deflate, while the random bytes do not and have to
        // show up as Store.
        EXPECT_NE(listed.out.find("AES-256 Deflate"), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find("AES-256 Store"), std::string::npos) << listed.out;
    }
    if (HaveProgram("bsdtar")) {
        // Runs in the temporary folder, so out-bsdtar is created there and is removed along with
        // it.
        CommandResult extracted = RunShell(
            "mkdir out-bsdtar && cd out-bsdtar && bsdtar -xf '" + archive + "' --passphrase 'Secret 1'", tmp.Path());
        EXPECT_TRUE(extracted.Exited(0)) << extracted.Describe();
        for (const auto& [name, bytes] : files) EXPECT_EQ(ReadFile(tmp / ("out-bsdtar/" + name)), bytes) << name;
    }
}

TEST(AesAdd, EntriesReadBackAndNeedThePassword)
{
    TempDir tmp;
    const auto files = MakeInputs(tmp / "in");
    CZipEngine engine;
    engine.Open(AddAll(tmp, files, true), CZipEngine::zipOpenReadOnly);
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(i, info));
        EXPECT_TRUE(info.IsEncrypted());
        EXPECT_EQ(info.crc, 0u) << "AE-2 keeps the CRC out of the headers";
        // Differs from the real password only in the case of its first letter. It is tried first,
        // so the same engine also has to recover from the failure and read the entry with the
        // right password.
        engine.SetPassword("secret 1");
        EXPECT_THROW(engine.TestEntry(i), CZipException) << info.fileName;
        engine.SetPassword("Secret 1");
        std::vector<uint8_t> data;
        ASSERT_TRUE(engine.ExtractEntryToMemory(i, data)) << info.fileName;
        // at() throws for a name that is not among the inputs, so a changed name fails the test
        // too.
        EXPECT_EQ(std::string(data.begin(), data.end()), files.at(info.fileName)) << info.fileName;
    }
}

TEST(AesAdd, TraditionalEncryptionStaysTheDefault)
{
    TempDir tmp;
    WriteFile(tmp / "in/a.txt", "plain text plain text plain text");
    // The empty string is not the expected content: AddAll looks only at the key, and the text was
    // written to in/a.txt above.
    const std::string archive = AddAll(tmp, {{"a.txt", ""}}, false);
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    EntryInfo info;
    ASSERT_TRUE(engine.GetEntryInfo(0, info));
    EXPECT_TRUE(info.IsEncrypted());
    // 99 is the method number that marks a WinZip AES entry in the ZIP headers.
    EXPECT_NE(info.method, 99);
    if (HaveProgram("python3")) {
        // Python's zipfile decrypts the traditional method only, so a correct read also shows
        // which encryption was written.
        CommandResult read = RunShell("python3 -c \"import zipfile,sys; sys.stdout.write(zipfile.ZipFile('" + archive +
                                      "').read('a.txt', pwd=b'Secret 1').decode())\"");
        EXPECT_EQ(read.out, "plain text plain text plain text") << read.Describe();
    }
}

} // namespace
