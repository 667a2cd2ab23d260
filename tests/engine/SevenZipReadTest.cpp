// Encrypted 7z archives made by 7zz, read through the engine with 7zz decrypting: byte for byte with the right
// password, 110 with a wrong one or none, the entry asked for and no other whatever its name holds (a leading
// '-', wildcard characters beside names they would match), and a cancel that leaves neither a file nor a process.
#include "CommandRunner.h"
#include "OtherFormats.h"
#include "ProgressCallback.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each name beside one that a wildcard or a switch reading of it would pick instead, or too.
const std::map<std::string, std::string> kFiles = {
    {"-dash.txt", "taken for a switch it would fail\n"},
    {"st*r.txt", "the star\n"},
    {"stXr.txt", "matched by st*r.txt as a wildcard\n"},
    {"q?.txt", "the question mark\n"},
    {"qz.txt", "matched by q?.txt as a wildcard\n"},
    {"[b].txt", "the brackets\n"},
    {"b.txt", "matched by [b].txt as a wildcard\n"},
    {"sub/deep.txt", "in a folder\n"},
    {"sub/big.bin", PseudoRandomBytes(3 << 20, 33)},
};

int CodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const CZipException& e) {
        return e.m_iCause;
    }
    return 0;
}

// No child of this process is left, running or unreaped.
bool NoChildLeft()
{
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

class StopAfterFirstPiece : public ProgressCallback {
public:
    bool OnProgress(uint64_t) override { return m_uTotalSoFar == 0; }
};

struct Kind {
    const char* name;
    const char* switches; // 7zz a's, beside the password
};

const Kind kKinds[] = {
    {"entries", ""},
    {"headers", "-mhe=on"},
};

class SevenZipEncrypted : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (!HaveProgram("7zz")) GTEST_SKIP() << "7zz is not installed";
        UseOtherFormats();
        for (const auto& [name, bytes] : kFiles) WriteFile(m_dir / ("src/" + name), bytes);
        m_archive = m_dir / "secret.7z";
        const CommandResult made = RunShell(std::string("7zz a -bd -bso0 -mx=1 -pSECRET ") + GetParam().switches +
                                                " '" + m_archive + "' -- *",
                                            m_dir / "src");
        ASSERT_TRUE(made.Exited(0)) << made.Describe();
    }

    void Open(const char* password)
    {
        m_engine.SetPassword(password);
        m_engine.Open(m_archive, CZipEngine::zipOpenReadOnly);
    }

    uint32_t IndexOf(const std::string& name) const
    {
        EntryInfo info;
        for (uint32_t i = 0; i < m_engine.GetEntryCount(); ++i)
            if (m_engine.GetEntryInfo(i, info) && info.fileName == name) return i;
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }

    TempDir m_dir;
    std::string m_archive;
    CZipEngine m_engine;
};

TEST_P(SevenZipEncrypted, TheRightPasswordExtractsEveryEntryByteForByte)
{
    Open("SECRET");
    EXPECT_EQ(m_engine.GetFormatName(), "7-Zip");
    const std::string out = m_dir / "out";
    for (uint32_t i = 0; i < m_engine.GetEntryCount(); ++i) {
        EntryInfo info;
        ASSERT_TRUE(m_engine.GetEntryInfo(i, info));
        EXPECT_TRUE(info.isFolder || info.IsEncrypted()) << info.fileName;
        EXPECT_TRUE(m_engine.ExtractEntry(i, out)) << info.fileName;
    }
    const auto expected = SnapshotTree(m_dir / "src");
    EXPECT_EQ(SnapshotTree(out), expected) << DiffSnapshots(expected, SnapshotTree(out));

    // Tested and read into memory the same way, one entry at a time in any order.
    for (const char* name : {"[b].txt", "st*r.txt", "-dash.txt", "q?.txt"}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(m_engine.ExtractEntryToMemory(IndexOf(name), bytes)) << name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kFiles.at(name)) << name;
        EXPECT_TRUE(m_engine.TestEntry(IndexOf(name))) << name;
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST_P(SevenZipEncrypted, AWrongPasswordOrNoneRaises110AndWritesNothing)
{
    if (std::string(GetParam().name) == "headers") {
        // Its names are encrypted too: nothing lists without the password.
        for (const char* password : {"", "WRONG"}) {
            CZipEngine engine;
            engine.SetPassword(password);
            EXPECT_EQ(CodeOf([&] { engine.Open(m_archive, CZipEngine::zipOpenReadOnly); }), CZipException::badPassword)
                << "'" << password << "'";
            EXPECT_TRUE(engine.IsClosed(true));
        }
        return;
    }
    for (const char* password : {"", "WRONG"}) {
        CZipEngine engine;
        engine.SetPassword(password);
        engine.Open(m_archive, CZipEngine::zipOpenReadOnly);
        const std::string out = m_dir / "out";
        EntryInfo info;
        for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
            ASSERT_TRUE(engine.GetEntryInfo(i, info));
            if (info.isFolder) continue;
            EXPECT_EQ(CodeOf([&] { engine.ExtractEntry(i, out); }), CZipException::badPassword) << info.fileName;
            std::vector<uint8_t> bytes;
            EXPECT_EQ(CodeOf([&] { engine.ExtractEntryToMemory(i, bytes); }), CZipException::badPassword);
        }
        // Folders on the way may stay; no file does, not even one cut short.
        if (fs::exists(out)) {
            for (const auto& [name, bytes] : SnapshotTree(out)) {
                EXPECT_EQ(name.back(), '/') << name << " was written";
            }
        }
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST_P(SevenZipEncrypted, ACancelMidEntryStopsSevenZipAndLeavesNoFile)
{
    Open("SECRET");
    StopAfterFirstPiece stop;
    m_engine.RegisterCallback(&stop, cbExtract);
    const std::string out = m_dir / "out";
    EXPECT_EQ(CodeOf([&] { m_engine.ExtractEntry(IndexOf("sub/big.bin"), out); }), CZipException::abortedAction);
    EXPECT_GT(stop.m_uTotalSoFar, 0u);
    EXPECT_LT(stop.m_uTotalSoFar, kFiles.at("sub/big.bin").size());
    EXPECT_FALSE(fs::exists(out + "/sub/big.bin"));
    EXPECT_TRUE(NoChildLeft()); // killed and reaped, not left to run on or as a zombie
}

INSTANTIATE_TEST_SUITE_P(Kinds, SevenZipEncrypted, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
