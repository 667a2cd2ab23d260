// Archives of other formats made by the usual tools (tar, bsdtar, 7zz, gzip...) read through the engine:
// recognised by content whatever their names, listed with their names, sizes, modes and links, extracted
// to the same tree, tested; a ZIP stays the engine's own.
#include "CommandRunner.h"
#include "OtherFormats.h"
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tree every archive here is made of: files in a folder, an executable, an empty folder, a link.
void MakeSource(const std::string& root)
{
    WriteFile(root + "/src/a.txt", "alpha\n");
    WriteFile(root + "/src/sub/b.txt", std::string(100000, 'b'));
    WriteFile(root + "/src/run.sh", "#!/bin/sh\necho hi\n");
    ::chmod((root + "/src/run.sh").c_str(), 0750);
    fs::create_directories(root + "/src/empty");
    fs::create_symlink("a.txt", root + "/src/link");
    // A time well in the past, so a time taken from the clock would show.
    RunShell("find '" + root + "/src' -exec touch -h -d '2020-05-06 07:08:09 UTC' {} +");
}

struct Made {
    const char* name;     // the archive's file name (the suffix plays no part in recognising it)
    const char* tool;     // the program that must be there
    const char* command;  // run in the folder holding src/; writes the archive as $OUT
    const char* format;   // what the engine calls it
    bool links = true;    // the format keeps symbolic links as links
    bool emptyFolder = true;
    bool exactModes = true; // false: the writer makes the modes up (an ISO's Rock Ridge "r" mode: r-x for all)
};

const Made kMade[] = {
    {"plain.tar", "tar", "tar -cf \"$OUT\" src", "tar"},
    {"gz.tar.gz", "tar", "tar -czf \"$OUT\" src", "tar (gzip)"},
    {"bz.tbz2", "tar", "tar -cjf \"$OUT\" src", "tar (bzip2)"},
    {"xz.txz", "tar", "tar -cJf \"$OUT\" src", "tar (xz)"},
    {"zst.tar.zst", "zstd", "tar --zstd -cf \"$OUT\" src", "tar (zstd)"},
    {"dotted.tar.gz", "tar", "tar -C src -czf \"$OUT\" .", "tar (gzip)"},
    {"pax.tar", "bsdtar", "bsdtar --format pax -cf \"$OUT\" src", "tar"},
    {"newc.cpio", "bsdtar", "bsdtar --format newc -cf \"$OUT\" src", "cpio"},
    {"iso.iso", "bsdtar", "bsdtar --format iso9660 -cf \"$OUT\" src", "ISO 9660", true, true, false},
    {"xar.xar", "bsdtar", "bsdtar --format xar -cf \"$OUT\" src", "XAR"},
    {"seven.7z", "7zz", "7zz a -bd -snl \"$OUT\" src >/dev/null", "7-Zip"},
    {"bsd.7z", "bsdtar", "bsdtar --format 7zip -cf \"$OUT\" src", "7-Zip"},
    // No suffix at all: recognised by content alone.
    {"noname", "tar", "tar -cJf \"$OUT\" src", "tar (xz)"},
};

class OtherFormatMade : public ::testing::TestWithParam<Made> {
protected:
    void SetUp() override { UseOtherFormats(); }
};

TEST_P(OtherFormatMade, ListsExtractsAndTestsTheSameTree)
{
    const Made& made = GetParam();
    if (!HaveProgram(made.tool)) GTEST_SKIP() << made.tool << " is not installed";
    TempDir dir;
    MakeSource(dir.Path());
    const std::string archive = dir / made.name;
    const CommandResult r = RunShell(std::string("OUT='") + archive + "'; " + made.command, dir.Path());
    ASSERT_TRUE(r.Exited(0)) << r.Describe();

    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpen); // asked for read-write: another format opens read-only all the same
    EXPECT_TRUE(engine.IsOtherFormat());
    EXPECT_TRUE(engine.IsReadOnly());
    EXPECT_EQ(engine.GetFormatName(), made.format);
    EXPECT_TRUE(engine.GetOpenWarnings().empty());

    std::map<std::string, EntryInfo> byName;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(i, info));
        EXPECT_FALSE(info.zipRecord);
        byName[info.fileName] = info;
    }
    const std::string top = std::string(made.name) == "dotted.tar.gz" ? "" : "src/";
    ASSERT_TRUE(byName.count(top + "sub/b.txt")) << "names: " << byName.size();
    EXPECT_EQ(byName[top + "sub/b.txt"].uncompressedSize, 100000u);
    const uint32_t runMode = made.exactModes ? 0750u : 0555u;
    EXPECT_EQ(byName[top + "run.sh"].unixMode & 0777, runMode);
    EXPECT_EQ(byName[top + "a.txt"].modTime, 1588748889);
    if (made.links) {
        EXPECT_TRUE(byName[top + "link"].isSymlink);
    }
    if (made.emptyFolder) {
        ASSERT_TRUE(byName.count(top + "empty/"));
        EXPECT_TRUE(byName[top + "empty/"].isFolder);
    }

    const std::string out = dir / "out";
    // As an extract run does: the files the listing kept are written ahead on other threads and named here.
    std::vector<uint32_t> all(engine.GetEntryCount());
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    engine.ReadAhead(all, true, &out);
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EXPECT_TRUE(engine.ExtractEntry(i, out)) << i;
    }
    engine.ReadAhead({});
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) EXPECT_TRUE(engine.TestEntry(i)) << i;
    engine.ApplyPendingFolderAttributes();
    auto expected = SnapshotTree(dir / "src");
    if (!made.links) expected["link"] = "alpha\n";
    if (!made.emptyFolder) expected.erase("empty/");
    const auto actual = SnapshotTree(top.empty() ? out : out + "/src");
    EXPECT_EQ(actual, expected) << DiffSnapshots(expected, actual);
    struct stat st {};
    ASSERT_EQ(::stat((out + "/" + top + "run.sh").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, runMode);
    EXPECT_EQ(st.st_mtime, 1588748889);
    // Never written: the archive stays as it was, and says why.
    EXPECT_THROW(engine.AddFile(dir / "src/a.txt"), CZipException);
    EXPECT_THROW(engine.DeleteEntries({0}), CZipException);
}

INSTANTIATE_TEST_SUITE_P(Tools, OtherFormatMade, ::testing::ValuesIn(kMade),
                         [](const ::testing::TestParamInfo<Made>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A single compressed file is one entry named after the file without its suffix.
TEST(OtherFormatSingleFile, CompressedFileIsOneEntryWithItsData)
{
    UseOtherFormats();
    struct Case {
        const char* tool;
        const char* command;
        const char* file;
        const char* entry;
        const char* format;
    };
    const Case cases[] = {
        {"gzip", "gzip -c notes.txt > notes.txt.gz", "notes.txt.gz", "notes.txt", "gzip"},
        {"bzip2", "bzip2 -c notes.txt > notes.txt.bz2", "notes.txt.bz2", "notes.txt", "bzip2"},
        {"xz", "xz -c notes.txt > notes.txt.xz", "notes.txt.xz", "notes.txt", "xz"},
        {"zstd", "zstd -q -c notes.txt > notes.txt.zst", "notes.txt.zst", "notes.txt", "zstd"},
        {"gzip", "gzip -c notes.txt > renamed.bin", "renamed.bin", "renamed.bin.out", "gzip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!HaveProgram(c.tool)) continue;
        TempDir dir;
        const std::string text = PseudoRandomBytes(5000, 7) + std::string(50000, 'x');
        WriteFile(dir / "notes.txt", text);
        ASSERT_TRUE(RunShell(c.command, dir.Path()).Exited(0));
        CZipEngine engine;
        engine.Open(dir / c.file, CZipEngine::zipOpenReadOnly);
        EXPECT_EQ(engine.GetFormatName(), c.format);
        ASSERT_EQ(engine.GetEntryCount(), 1u);
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(0, info));
        EXPECT_EQ(info.fileName, c.entry);
        EXPECT_EQ(info.uncompressedSize, text.size());
        std::vector<uint8_t> data;
        ASSERT_TRUE(engine.ExtractEntryToMemory(0, data));
        EXPECT_EQ(std::string(data.begin(), data.end()), text);
    }
}

// What is not an archive of any kind, and what is a ZIP, are not taken for another format.
TEST(OtherFormatRecognition, ZipAndNonArchivesStayOutOfIt)
{
    UseOtherFormats();
    TempDir dir;
    WriteFile(dir / "text.txt", "just some words, not an archive\n");
    CZipEngine engine;
    EXPECT_THROW(engine.Open(dir / "text.txt", CZipEngine::zipOpenReadOnly), CZipException);
    EXPECT_TRUE(engine.IsClosed());
    // A ZIP named like a tar is still a ZIP, written by the engine.
    engine.Open(dir / "real.tar.gz", CZipEngine::zipCreate);
    WriteFile(dir / "in.txt", "inside");
    ASSERT_TRUE(engine.AddFile(dir / "in.txt", 6, false));
    engine.Close();
    engine.Open(dir / "real.tar.gz", CZipEngine::zipOpen);
    EXPECT_FALSE(engine.IsOtherFormat());
    EXPECT_EQ(engine.GetFormatName(), "ZIP");
    EXPECT_FALSE(engine.IsReadOnly());
    engine.Close();
}

// A tar whose last member is a ZIP ends with that ZIP's end record: it is still the tar that opens.
TEST(OtherFormatRecognition, TarHoldingAZipOpensAsTheTar)
{
    UseOtherFormats();
    TempDir dir;
    {
        CZipEngine zip;
        zip.Open(dir / "inner.zip", CZipEngine::zipCreate);
        WriteFile(dir / "secret.txt", "inner");
        ASSERT_TRUE(zip.AddFile(dir / "secret.txt", 0, false));
        zip.Close();
    }
    ASSERT_TRUE(RunShell("tar -cf outer.tar inner.zip", dir.Path()).Exited(0));
    CZipEngine engine;
    engine.Open(dir / "outer.tar", CZipEngine::zipOpenReadOnly);
    EXPECT_EQ(engine.GetFormatName(), "tar");
    ASSERT_EQ(engine.GetEntryCount(), 1u);
    EntryInfo info;
    ASSERT_TRUE(engine.GetEntryInfo(0, info));
    EXPECT_EQ(info.fileName, "inner.zip");
}

// The file read again for an extraction must be the one listed.
TEST(OtherFormatRecognition, ArchiveChangedAfterTheListingIsSaid)
{
    UseOtherFormats();
    TempDir dir;
    WriteFile(dir / "a.txt", "one");
    WriteFile(dir / "b.txt", "two");
    ASSERT_TRUE(RunShell("tar -czf x.tgz a.txt b.txt", dir.Path()).Exited(0));
    CZipEngine engine;
    engine.Open(dir / "x.tgz", CZipEngine::zipOpenReadOnly);
    std::vector<uint8_t> data;
    ASSERT_TRUE(engine.ExtractEntryToMemory(1, data));
    ASSERT_TRUE(RunShell("tar -czf x.tgz b.txt a.txt && touch -d '2001-01-01' x.tgz", dir.Path()).Exited(0));
    try {
        engine.ExtractEntryToMemory(0, data); // behind the last read: a new pass over the file
        FAIL() << "read a changed archive";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::archiveChanged);
    }
}

} // namespace
