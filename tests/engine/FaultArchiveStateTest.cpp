// The archive under the engine's feet: on a read-only file system, cut short, replaced or removed by another
// program while open. Each write says why it cannot run; reads fail with a clear error; nothing crashes.
#include "CliHarness.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// An archive of two files made by the engine.
void MakeArchive(const TempDir& tmp, const std::string& archive)
{
    WriteFile(tmp / "in/one.txt", std::string(5000, '1'));
    WriteFile(tmp / "in/two.bin", PseudoRandomBytes(20000, 3));
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipCreate);
    engine.AddFile(tmp / "in/one.txt", 6, false);
    engine.AddFile(tmp / "in/two.bin", 6, false);
    engine.Close();
}

// The code of what the call raised; 0 when it returned, -1 when it returned false.
template <typename F>
int CodeOf(F call)
{
    try {
        return call() ? 0 : -1;
    } catch (const CZipException& e) {
        return e.m_iCause;
    } catch (const CFileException& e) {
        return 1000 + e.m_cause;
    }
}

TEST(FaultArchiveState, ReadOnlyFileSystemOpensReadOnlyAndWritesSayWhy)
{
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    TempDir tmp;
    const std::string disk = tmp / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string archive = disk + "/a.zip";
    MakeArchive(tmp, archive);
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    CZipEngine engine;
    EXPECT_THROW(engine.Open(archive, CZipEngine::zipOpen), CFileException) << "a write open must fail";
    engine.Open(archive, CZipEngine::zipOpenReadOnly);
    EXPECT_TRUE(engine.IsReadOnly());
    EXPECT_TRUE(engine.TestEntry(1));
    EXPECT_EQ(CodeOf([&] { return engine.AddFile(tmp / "in/one.txt", 6, false); }), CZipException::readOnlyArchive);
    EXPECT_EQ(CodeOf([&] { engine.DeleteEntries({0}); return true; }), CZipException::readOnlyArchive);
    EXPECT_FALSE(engine.SetArchiveComment("x"));
    engine.Close();

    // The command line says why as well: the file system is read-only, not a denied access.
    const struct {
        std::vector<std::string> command;
        int status; // an add into the archive opened read-only stops at its first item
    } commands[] = {{{"delete", archive, "one.txt"}, 2},
                    {{"add", archive, tmp / "in/one.txt"}, 1},
                    {{"add", disk + "/new.zip", tmp / "in/one.txt"}, 2}};
    for (const auto& [command, status] : commands) {
        CommandResult r = RunCli(command);
        EXPECT_TRUE(r.Exited(status)) << r.Describe();
        EXPECT_NE(r.err.find("the file system is read-only"), std::string::npos) << r.Describe();
        EXPECT_EQ(r.err.find("denied"), std::string::npos) << r.Describe();
    }
    ::umount2(disk.c_str(), MNT_DETACH);
}

class ArchiveChangedWhileOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeArchive(m_tmp, m_archive);
        m_engine.Open(m_archive, CZipEngine::zipOpen);
    }
    TempDir m_tmp;
    const std::string m_archive = m_tmp / "a.zip";
    CZipEngine m_engine;
};

TEST_F(ArchiveChangedWhileOpen, CutShortGivesClearReadErrors)
{
    fs::resize_file(m_archive, 3000);
    EXPECT_NE(CodeOf([&] { return m_engine.TestEntry(1); }), 0);
    std::vector<uint8_t> out;
    EXPECT_NE(CodeOf([&] { return m_engine.ExtractEntryToMemory(1, out, 65535, 1u << 20); }), 0);
    EXPECT_NE(CodeOf([&] { return m_engine.ExtractEntry(1, m_tmp / "out"); }), 0);
    EXPECT_FALSE(fs::exists(m_tmp / "out/two.bin"));
    m_engine.Close(CZipEngine::afterAbandon);
}

TEST_F(ArchiveChangedWhileOpen, ReplacedArchiveIsNotWrittenBlindly)
{
    // Another program writes a new archive and renames it over ours (as zip does): adding to the old,
    // unlinked file would report success and lose the entry.
    WriteFile(m_tmp / "other.zip", ReadFile(m_archive));
    fs::rename(m_tmp / "other.zip", m_archive);
    const std::string replaced = ReadFile(m_archive);
    EXPECT_EQ(CodeOf([&] { return m_engine.AddFile(m_tmp / "in/one.txt", 6, false); }), CZipException::archiveChanged);
    EXPECT_NO_THROW(m_engine.Close(CZipEngine::afterAbandon));
    EXPECT_EQ(ReadFile(m_archive), replaced) << "the other program's file is left alone";
}

TEST_F(ArchiveChangedWhileOpen, ChangedInPlaceIsNotWrittenBlindly)
{
    // Another program rewrites the same file (same inode, as an editor saving in place or a second
    // archiver would): writing our directory over it would mix two archives.
    const std::string other = ReadFile(m_archive) + "appended by another program";
    {
        std::ofstream out(m_archive, std::ios::binary | std::ios::in);
        out.write(other.data(), static_cast<std::streamsize>(other.size()));
    }
    EXPECT_EQ(CodeOf([&] { return m_engine.AddFile(m_tmp / "in/one.txt", 6, false); }), CZipException::archiveChanged);
    EXPECT_EQ(CodeOf([&] { m_engine.DeleteEntries({0}); return true; }), CZipException::archiveChanged);
    ASSERT_TRUE(m_engine.SetArchiveComment("note"));
    EXPECT_EQ(CodeOf([&] { m_engine.Flush(); return true; }), CZipException::archiveChanged);
    EXPECT_NO_THROW(m_engine.Close(CZipEngine::afterAbandon));
    EXPECT_EQ(ReadFile(m_archive), other) << "the other program's change is left alone";
}

TEST_F(ArchiveChangedWhileOpen, OwnWritesFollowEachOther)
{
    // Our own changes, one after the other on the open archive, are not taken for another program's.
    ASSERT_TRUE(m_engine.AddFile(m_tmp / "in/one.txt", 6, false));
    m_engine.Flush();
    ASSERT_TRUE(m_engine.SetArchiveComment("note"));
    m_engine.Flush();
    m_engine.DeleteEntries({0});
    ASSERT_TRUE(m_engine.SetArchiveComment("again"));
    EXPECT_NO_THROW(m_engine.Close());
}

TEST_F(ArchiveChangedWhileOpen, RemovedArchiveIsNotWrittenBlindly)
{
    fs::remove(m_archive);
    EXPECT_TRUE(m_engine.TestEntry(1)) << "the open file is still readable";
    EXPECT_EQ(CodeOf([&] { m_engine.DeleteEntries({0}); return true; }), CZipException::archiveChanged);
    ASSERT_TRUE(m_engine.SetArchiveComment("note"));
    EXPECT_EQ(CodeOf([&] { m_engine.Flush(); return true; }), CZipException::archiveChanged);
    EXPECT_NO_THROW(m_engine.Close(CZipEngine::afterAbandon));
    EXPECT_FALSE(fs::exists(m_archive));
}

} // namespace
