// Hostile archives of other formats: escaping names and links, hard links to files outside, device nodes,
// setuid bits, a name twice, a 1 TB sparse entry, a compression bomb, cut and damaged streams. Each is read
// safely: nothing outside the destination, nothing the system alone should make, memory and disk bounded,
// a clear error for the entry or the archive.
#include "CommandRunner.h"
#include "OtherFormat.h"
#include "OtherFormats.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes a tar through Python's tarfile; `entries` is Python code calling add(name, data, type, link, mode).
void CraftTar(const std::string& path, const std::string& entries, const char* mode = "w")
{
    const std::string script = "import io, sys, tarfile\n"
                               "t = tarfile.open(sys.argv[1], '" + std::string(mode) + "', format=tarfile.GNU_FORMAT)\n"
                               "def add(name, data=b'', type=tarfile.REGTYPE, link='', mode=0o644, dev=(0, 0)):\n"
                               "    ti = tarfile.TarInfo(name)\n"
                               "    ti.type, ti.linkname, ti.mode, ti.mtime = type, link, mode, 1600000000\n"
                               "    ti.devmajor, ti.devminor = dev\n"
                               "    ti.size = len(data) if type == tarfile.REGTYPE else 0\n"
                               "    t.addfile(ti, io.BytesIO(data) if ti.size else None)\n" +
                               entries + "t.close()\n";
    WriteFile(path + ".py", script);
    const CommandResult r = RunCommand({"python3", path + ".py", path});
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
}

// Extracts every entry (full paths) and gives each entry's outcome by name: 0 done, else the code raised.
std::map<std::string, int> ExtractAll(CZipEngine& engine, const std::string& dest)
{
    std::map<std::string, int> outcome;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EntryInfo info;
        EXPECT_TRUE(engine.GetEntryInfo(i, info));
        int code = 0;
        try {
            if (!engine.ExtractEntry(i, dest)) code = -1;
        } catch (const CZipException& e) {
            code = e.m_iCause;
        }
        outcome[info.fileName] = code;
    }
    engine.ApplyPendingFolderAttributes();
    return outcome;
}

class OtherFormatHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseOtherFormats();
        if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
        // The destination lies two folders down, so a name climbing out has somewhere to land.
        dest = dir / "a/b/dest";
        fs::create_directories(dest);
    }
    // Everything under the temporary folder but the destination and the archive's own files.
    std::vector<std::string> Outside() const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
            const std::string p = e.path().string();
            if (p.rfind(dest, 0) == 0 || p.find("/arc") != std::string::npos || p == dir / "a" || p == dir / "a/b")
                continue;
            found.push_back(p.substr(dir.Path().size()));
        }
        return found;
    }
    TempDir dir;
    std::string dest;
};

TEST_F(OtherFormatHostile, NamesAndLinksNeverReachOutsideTheDestination)
{
    CraftTar(dir / "arc.tar",
             "add('../up.txt', b'up')\n"
             "add('/abs.txt', b'abs')\n"
             "add('x/../../../deep.txt', b'deep')\n"
             "add('out', type=tarfile.SYMTYPE, link='../../../')\n"
             "add('abs-link', type=tarfile.SYMTYPE, link='/etc')\n"
             "add('in', type=tarfile.SYMTYPE, link='sub')\n"
             "add('sub/', type=tarfile.DIRTYPE, mode=0o755)\n"
             "add('in/through.txt', b'through the link')\n"
             "add('passwd', type=tarfile.LNKTYPE, link='/etc/passwd')\n"
             "add('../../../etc/hosts-copy', type=tarfile.LNKTYPE, link='../../../etc/hosts')\n");
    CZipEngine engine;
    engine.Open(dir / "arc.tar", CZipEngine::zipOpenReadOnly);
    const std::map<std::string, int> got = ExtractAll(engine, dest);
    // Names lose what climbs or roots them, as for ZIP; the data lands inside.
    EXPECT_EQ(got.at("../up.txt"), 0);
    EXPECT_EQ(ReadFile(dest + "/up.txt"), "up");
    EXPECT_EQ(ReadFile(dest + "/abs.txt"), "abs");
    EXPECT_EQ(ReadFile(dest + "/x/deep.txt"), "deep");
    // Links leading out are refused; one leading inside is made, and nothing is written through it.
    EXPECT_EQ(got.at("out"), CZipException::unsafePath);
    EXPECT_EQ(got.at("abs-link"), CZipException::unsafePath);
    EXPECT_EQ(got.at("in"), 0);
    EXPECT_EQ(got.at("in/through.txt"), CZipException::unsafePath);
    EXPECT_FALSE(fs::exists(dest + "/sub/through.txt"));
    // Hard links to what the archive does not hold are never made, nor their targets read.
    EXPECT_EQ(got.at("passwd"), CZipException::badZipFile);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dest + "/passwd")));
    EXPECT_EQ(got.at("../../../etc/hosts-copy"), CZipException::badZipFile);
    EXPECT_EQ(Outside(), std::vector<std::string>{});
}

TEST_F(OtherFormatHostile, HardLinkInsideGetsItsTargetsDataAsAFileOfItsOwn)
{
    CraftTar(dir / "arc.tar",
             "add('data.txt', b'shared bytes')\n"
             "add('copy.txt', type=tarfile.LNKTYPE, link='data.txt')\n"
             "add('./dot.txt', type=tarfile.LNKTYPE, link='./data.txt')\n");
    CZipEngine engine;
    engine.Open(dir / "arc.tar", CZipEngine::zipOpenReadOnly);
    const std::map<std::string, int> got = ExtractAll(engine, dest);
    EXPECT_EQ(got.at("copy.txt"), 0);
    EXPECT_EQ(got.at("dot.txt"), 0);
    for (const char* name : {"copy.txt", "dot.txt"}) {
        EXPECT_EQ(ReadFile(dest + "/" + name), "shared bytes") << name;
        struct stat st {};
        ASSERT_EQ(::stat((dest + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << name; // not linked to anything: a file of its own
    }
    // Read out of order too: the link's data comes from its target, wherever the last read stopped.
    std::vector<uint8_t> data;
    ASSERT_TRUE(engine.ExtractEntryToMemory(1, data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "shared bytes");
}

TEST_F(OtherFormatHostile, DevicesAndFifosAreNotMadeAndSpecialModeBitsAreDropped)
{
    CraftTar(dir / "arc.tar",
             "add('null2', type=tarfile.CHRTYPE, mode=0o666, dev=(1, 3))\n"
             "add('disk', type=tarfile.BLKTYPE, mode=0o660, dev=(8, 0))\n"
             "add('pipe', type=tarfile.FIFOTYPE, mode=0o644)\n"
             "add('suid', b'#!/bin/sh\\n', mode=0o4755)\n"
             "add('shared/', type=tarfile.DIRTYPE, mode=0o3777)\n"
             "add('shared/f', b'f', mode=0o2644)\n");
    CZipEngine engine;
    engine.Open(dir / "arc.tar", CZipEngine::zipOpenReadOnly);
    const std::map<std::string, int> got = ExtractAll(engine, dest);
    for (const char* special : {"null2", "disk", "pipe"}) {
        EXPECT_EQ(got.at(special), CZipException::specialNotCreated) << special;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dest + "/" + special))) << special;
    }
    // Tests and memory reads pass them over: there is no data to check.
    EXPECT_TRUE(engine.TestEntry(0));
    const std::map<std::string, unsigned> modes = {{"suid", 0755}, {"shared", 0777}, {"shared/f", 0644}};
    for (const auto& [name, mode] : modes) {
        struct stat st {};
        ASSERT_EQ(::lstat((dest + "/" + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, mode) << name;
    }
}

TEST_F(OtherFormatHostile, ANameTwiceIsNumberedAsForZip)
{
    CraftTar(dir / "arc.tar", "add('dup.txt', b'first')\nadd('dup.txt', b'second')\n");
    CZipEngine engine;
    engine.Open(dir / "arc.tar", CZipEngine::zipOpenReadOnly);
    const auto repeated = engine.GetRepeatedNames();
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].index, 1u);
    EXPECT_EQ(repeated[0].number, 2u);
    ASSERT_TRUE(engine.ExtractEntry(0, dest));
    ASSERT_TRUE(engine.ExtractEntry(1, dest, true, "dup (2).txt"));
    EXPECT_EQ(ReadFile(dest + "/dup.txt"), "first");
    EXPECT_EQ(ReadFile(dest + "/dup (2).txt"), "second");
}

// GNU tar keeps a 1 TB file of nothing as a map of holes; its extraction takes no disk and no time, and
// reading it into memory stops at the limit before anything is allocated.
TEST_F(OtherFormatHostile, TerabyteSparseEntryStaysAHole)
{
    if (!HaveProgram("tar") || !HaveProgram("truncate")) GTEST_SKIP() << "GNU tar is not installed";
    const CommandResult made = RunShell("truncate -s 1T huge && printf end >> huge && tar -cSf arc.tar huge && "
                                        "tar -cSzf arc.tgz huge && rm huge",
                                        dir.Path());
    if (!made.Exited(0)) GTEST_SKIP() << "no 1 TB sparse file here: " << made.Describe();
    // Plain, read from the file; compressed, read from what the listing kept.
    for (const char* name : {"arc.tar", "arc.tgz"}) {
        SCOPED_TRACE(name);
        CZipEngine engine;
        engine.Open(dir / name, CZipEngine::zipOpenReadOnly);
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(0, info));
        const uint64_t size = (1ull << 40) + 3;
        EXPECT_EQ(info.uncompressedSize, size);
        std::vector<uint8_t> data;
        try {
            engine.ExtractEntryToMemory(0, data, 65535, 64u << 20);
            ADD_FAILURE() << "read 1 TB into memory";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::entryTooLarge);
        }
        const std::string out = dest + "/" + name;
        ASSERT_TRUE(engine.ExtractEntry(0, out));
        struct stat st {};
        ASSERT_EQ(::stat((out + "/huge").c_str(), &st), 0);
        EXPECT_EQ(static_cast<uint64_t>(st.st_size), size);
        EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, 1u << 20);
        std::ifstream in(out + "/huge", std::ios::binary);
        in.seekg(static_cast<std::streamoff>(size - 3));
        std::string tail(3, '\0');
        in.read(tail.data(), 3);
        EXPECT_EQ(tail, "end");
    }
}

TEST_F(OtherFormatHostile, CompressionBombIsBoundedInMemory)
{
    if (!HaveProgram("gzip")) GTEST_SKIP() << "gzip is not installed";
    // 256 MiB of one repeated line in about 1 MB. (Zeros would be an empty tar: its end is two zero blocks.)
    ASSERT_TRUE(RunShell("{ yes || true; } | head -c 268435456 | gzip -1 > arc.gz", dir.Path()).Exited(0));
    CZipEngine engine;
    engine.Open(dir / "arc.gz", CZipEngine::zipOpenReadOnly);
    EntryInfo info;
    ASSERT_TRUE(engine.GetEntryInfo(0, info));
    EXPECT_EQ(info.uncompressedSize, 256u << 20);
    std::vector<uint8_t> data;
    try {
        engine.ExtractEntryToMemory(0, data, 65535, 8u << 20);
        FAIL() << "read past the limit";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::entryTooLarge);
    }
    EXPECT_LE(data.capacity(), 8u << 20);
}

TEST_F(OtherFormatHostile, CutAndDamagedStreamsGiveClearErrors)
{
    // A tar.gz cut in the middle of its second entry: the first reads, the rest fail as damaged.
    const std::string big = PseudoRandomBytes(200000, 3);
    WriteFile(dir / "src/one.bin", big);
    WriteFile(dir / "src/two.bin", big);
    WriteFile(dir / "src/three.bin", big);
    ASSERT_TRUE(RunShell("tar -czf full.tgz -C src one.bin two.bin three.bin && head -c 300000 full.tgz > arc-cut.tgz",
                         dir.Path()).Exited(0));
    CZipEngine engine;
    engine.Open(dir / "arc-cut.tgz", CZipEngine::zipOpenReadOnly);
    EXPECT_FALSE(engine.GetOpenWarnings().empty());
    ASSERT_GE(engine.GetEntryCount(), 2u);
    EXPECT_TRUE(engine.TestEntry(0));
    try {
        engine.TestEntry(1);
        FAIL() << "the cut entry tested good";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::badZipFile);
        EXPECT_EQ(e.m_fileName, "two.bin");
    }
    // The failed pass is not left broken: the first entry reads again.
    EXPECT_TRUE(engine.TestEntry(0));
    engine.Close();

    // A stored 7z entry with one byte of its data changed: its CRC fails, in a test and an extraction alike,
    // and nothing is written for it.
    if (HaveProgram("7zz")) {
        ASSERT_TRUE(RunShell("7zz a -bd -mx0 crc.7z src/one.bin >/dev/null && printf Z | "
                             "dd of=crc.7z bs=1 seek=1000 conv=notrunc 2>/dev/null",
                             dir.Path()).Exited(0));
        engine.Open(dir / "crc.7z", CZipEngine::zipOpenReadOnly);
        for (const bool extract : {false, true}) {
            try {
                if (extract) engine.ExtractEntry(0, dest);
                else engine.TestEntry(0);
                ADD_FAILURE() << "a bad CRC passed";
            } catch (const CZipException& e) {
                EXPECT_EQ(e.m_iCause, CZipException::badZipFile);
                EXPECT_NE(std::string(e.what()).find("CRC"), std::string::npos) << e.what();
            }
        }
        EXPECT_FALSE(fs::exists(dest + "/src/one.bin"));
        engine.Close();
    }

    // A 7z whose header (at its end) is damaged: the archive is said to be a damaged 7-Zip archive.
    if (HaveProgram("7zz")) {
        ASSERT_TRUE(RunShell("7zz a -bd arc.7z src >/dev/null && "
                             "size=$(stat -c %s arc.7z) && printf 'XXXXXXXXXXXXXXXX' | "
                             "dd of=arc.7z bs=1 seek=$((size - 16)) conv=notrunc 2>/dev/null",
                             dir.Path()).Exited(0));
        try {
            engine.Open(dir / "arc.7z", CZipEngine::zipOpenReadOnly);
            FAIL() << "a damaged 7z opened";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::badZipFile);
            EXPECT_NE(std::string(e.what()).find("7-Zip"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(engine.IsClosed());
    }
}

// A reader that gives more data than the entry declared (a lying index, a sparse map running past the size):
// what the engine writes or holds stays within the size that was listed.
class OverlongArchive final : public OtherFormatArchive {
public:
    explicit OverlongArchive(int fd) : m_fd(fd)
    {
        m_info.fileName = "small.txt";
        m_info.uncompressedSize = 4;
        m_info.unixMode = 0100644;
        m_info.zipRecord = false;
    }
    std::string FormatName() const override { return "test"; }
    uint32_t Count() const override { return 1; }
    const EntryInfo& Info(uint32_t) const override { return m_info; }
    std::vector<std::string> Warnings() const override { return {}; }
    int Fd() const override { return m_fd; }
    void Read(uint32_t, const std::string&, const Sink& sink, ProgressCallback*) override
    {
        const uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e', 'f'};
        sink(0, bytes, 3);
        sink(1u << 30, bytes, 6); // far past the declared end
    }

private:
    int m_fd;
    EntryInfo m_info;
};

TEST(OtherFormatReader, DataPastTheDeclaredSizeIsRefused)
{
    TempDir dir;
    WriteFile(dir / "fake.bin", "not a zip");
    const int fd = ::open((dir / "fake.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    SetOtherFormatOpener([fd](const std::string&, bool, const OtherFormatOptions&) { return std::make_unique<OverlongArchive>(fd); });
    CZipEngine engine;
    engine.Open(dir / "fake.bin", CZipEngine::zipOpenReadOnly);
    UseOtherFormats(); // the real readers again for the tests after this one
    const auto expectRefused = [](const std::function<void()>& read) {
        try {
            read();
            ADD_FAILURE() << "more data than declared was taken";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.m_iCause, CZipException::badZipFile);
        }
    };
    std::vector<uint8_t> data;
    expectRefused([&] { engine.ExtractEntryToMemory(0, data); });
    EXPECT_LE(data.size(), 4u);
    expectRefused([&] { engine.TestEntry(0); });
    expectRefused([&] { engine.ExtractEntry(0, dir / "out"); });
    EXPECT_FALSE(fs::exists(dir / "out/small.txt"));
    engine.Close();
    ::close(fd);
}

} // namespace
