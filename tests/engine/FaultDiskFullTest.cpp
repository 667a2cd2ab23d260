// A full disk in the middle of a write (a 2 MiB tmpfs, mounted when running as root): each command fails
// with a message, the archive stays as it was, and no partial file is left looking like a whole one.
#include "CliHarness.h"
#include "TempTree.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class DiskFull : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        fs::create_directories(m_disk);
        if (::mount("tmpfs", m_disk.c_str(), "tmpfs", 0, "size=2m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        m_mounted = true;
        WriteFile(m_tmp / "src/small.txt", "small file\n");
        WriteFile(m_tmp / "src/big.bin", PseudoRandomBytes(3u << 20, 7)); // incompressible, more than the disk
    }
    void TearDown() override
    {
        if (m_mounted) ::umount2(m_disk.c_str(), MNT_DETACH);
    }

    // The archive's listing, and that our test and unzip's both pass on it.
    std::string CheckedListing(const std::string& archive)
    {
        CommandResult t = RunCli({"test", archive});
        EXPECT_TRUE(t.Exited(0)) << t.Describe();
        if (HaveProgram("unzip")) {
            CommandResult u = RunCommand({"unzip", "-tqq", archive});
            EXPECT_TRUE(u.Exited(0)) << u.Describe();
        }
        return RunCli({"list", archive}).out;
    }

    // Files left on the full disk besides the given ones (leftover temporaries and partial outputs).
    std::vector<std::string> Leftovers(const std::vector<std::string>& expected)
    {
        std::vector<std::string> left;
        for (const auto& p : fs::recursive_directory_iterator(m_disk)) {
            const std::string rel = fs::relative(p.path(), m_disk).string();
            if (p.is_regular_file() && std::find(expected.begin(), expected.end(), rel) == expected.end())
                left.push_back(rel);
        }
        return left;
    }

    static void ExpectClearFailure(const CommandResult& r)
    {
        EXPECT_EQ(r.signal, 0) << r.Describe();
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_FALSE(r.err.empty()) << "no message";
    }

    TempDir m_tmp;
    const std::string m_disk = m_tmp / "disk";
    bool m_mounted = false;
};

TEST_F(DiskFull, AddingKeepsTheArchive)
{
    const std::string archive = m_disk + "/a.zip";
    ASSERT_TRUE(RunCli({"add", archive, m_tmp / "src/small.txt"}).Exited(0));
    const std::string before = CheckedListing(archive);
    ExpectClearFailure(RunCli({"add", archive, m_tmp / "src/big.bin"}));
    EXPECT_EQ(CheckedListing(archive), before);
    EXPECT_EQ(Leftovers({"a.zip"}), std::vector<std::string>{});
}

TEST_F(DiskFull, ExtractingLeavesNoPartialFile)
{
    const std::string archive = m_tmp / "a.zip";
    ASSERT_TRUE(RunCli({"add", "--level", "0", archive, m_tmp / "src/small.txt", m_tmp / "src/big.bin"}).Exited(0));
    ExpectClearFailure(RunCli({"extract", archive, m_disk + "/out"}));
    // Whatever was written is whole: the small file or nothing, never a cut big.bin.
    for (const auto& p : fs::recursive_directory_iterator(m_disk))
        if (p.is_regular_file()) {
            EXPECT_EQ(p.path().filename(), "small.txt") << "partial file left: " << p.path();
            EXPECT_EQ(ReadFile(p.path()), "small file\n");
        }
}

TEST_F(DiskFull, ExtractingALargeEntryLeavesNoPartialFile)
{
    // 20 MiB of one byte: a tiny archive, and an entry large enough to be written while it is inflated.
    WriteFile(m_tmp / "src/large.txt", std::string(20u << 20, 'z'));
    for (const char* level : {"6", "0"}) {
        SCOPED_TRACE(level);
        const std::string archive = m_tmp / (std::string("large") + level + ".zip");
        ASSERT_TRUE(RunCli({"add", "--level", level, archive, m_tmp / "src/large.txt"}).Exited(0));
        const CommandResult r = RunCli({"extract", archive, m_disk + "/out"});
        ExpectClearFailure(r);
        EXPECT_NE(r.err.find("Disk full"), std::string::npos) << r.Describe();
        EXPECT_EQ(Leftovers({}), std::vector<std::string>{});
    }
}

TEST_F(DiskFull, DeletingKeepsTheArchive)
{
    // 1.2 MiB of archive: the rewrite without one entry needs a second copy that the disk cannot hold.
    WriteFile(m_tmp / "src/mid.bin", PseudoRandomBytes(1200u << 10, 9));
    const std::string archive = m_disk + "/a.zip";
    ASSERT_TRUE(RunCli({"add", archive, m_tmp / "src/small.txt", m_tmp / "src/mid.bin"}).Exited(0));
    const std::string before = CheckedListing(archive);
    ExpectClearFailure(RunCli({"delete", archive, "small.txt"}));
    EXPECT_EQ(CheckedListing(archive), before);
    EXPECT_EQ(Leftovers({"a.zip"}), std::vector<std::string>{});
}

TEST_F(DiskFull, BackupLeavesNoArchivePretendingToBeWhole)
{
    const std::string backup = m_disk + "/backup.zip";
    ExpectClearFailure(RunCli({"backup", m_tmp / "src", backup}));
    // A backup that did not take everything is not left behind as if it had.
    if (fs::exists(backup)) {
        CommandResult list = RunCli({"list", backup});
        EXPECT_EQ(list.out.find("big.bin"), std::string::npos) << list.Describe();
    }
}

TEST_F(DiskFull, SelfExtractorIsNotLeftHalfWritten)
{
    const std::string archive = m_tmp / "a.zip";
    ASSERT_TRUE(RunCli({"add", "--level", "0", archive, m_tmp / "src/big.bin"}).Exited(0));
    ExpectClearFailure(RunCli({"sfx", archive, m_disk + "/kit.run"}));
    EXPECT_FALSE(fs::exists(m_disk + "/kit.run"));
    EXPECT_EQ(Leftovers({}), std::vector<std::string>{});
    CheckedListing(archive);
}

} // namespace
