// Archives whose end records state a wrong count or directory size, or whose central directory cannot be
// read at all: every entry is still read (as unzip, 7-Zip, bsdtar and Python's zipfile read them), and the
// open says what was wrong, for `test` to report.
#include "TempTree.h"
#include "ZipBytes.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

ZipBytesArchive ThreeFiles()
{
    ZipBytesArchive a;
    a.entries = {{"a.txt", "alpha"}, {"dir/b.txt", std::string(3000, 'b')}, {"c.bin", PseudoRandomBytes(700, 3)}};
    return a;
}

struct DamageCase {
    const char* label;
    std::function<std::string()> bytes;
    const char* warning; // words the open's warning must hold
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

// The central directory's first signature broken: only the local headers lead to the entries.
std::string BrokenDirectorySignature()
{
    std::string bytes = BuildZipBytes(ThreeFiles());
    bytes[bytes.find("PK\x01\x02") + 2] = 'X';
    return bytes;
}

// The directory moved behind a stub its offsets do not count, with a size that does not hold either.
std::string ShiftedWithWrongSize()
{
    ZipBytesArchive a = ThreeFiles();
    a.statedDirectorySize = 4000;
    return "#!stub that the offsets do not count\n" + BuildZipBytes(a);
}

// The end record's field at `at` set to value (`width` bytes, little-endian).
std::string WithEndField(std::string bytes, size_t at, uint32_t value, int width = 4)
{
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    for (int i = 0; i < width; ++i)
        bytes[end + at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

const DamageCase damageCases[] = {
    {"size too big", [] { ZipBytesArchive a = ThreeFiles(); a.statedDirectorySize = 400; return BuildZipBytes(a); },
     "central directory of 400 bytes"},
    {"size beyond the file", [] { ZipBytesArchive a = ThreeFiles(); a.statedDirectorySize = 0x7FFFFFFF; return BuildZipBytes(a); },
     "central directory of 2147483647 bytes"},
    {"size too small", [] { ZipBytesArchive a = ThreeFiles(); a.statedDirectorySize = 60; return BuildZipBytes(a); },
     "central directory of 60 bytes"},
    {"count too high", [] { ZipBytesArchive a = ThreeFiles(); a.statedCount = 9; return BuildZipBytes(a); },
     "states 9 entries"},
    {"count too low", [] { ZipBytesArchive a = ThreeFiles(); a.statedCount = 1; return BuildZipBytes(a); },
     "states 1 entries"},
    {"count zero", [] { ZipBytesArchive a = ThreeFiles(); a.statedCount = 0; return BuildZipBytes(a); },
     "states 0 entries"},
    {"ZIP64 size too big", [] { ZipBytesArchive a = ThreeFiles(); a.zip64End = true; a.statedDirectorySize = 5000; return BuildZipBytes(a); },
     "ZIP64 end record states a central directory of 5000 bytes"},
    {"ZIP64 count wrong", [] { ZipBytesArchive a = ThreeFiles(); a.zip64End = true; a.statedCount = 70000; return BuildZipBytes(a); },
     "ZIP64 end record states 70000 entries"},
    {"shifted, size wrong", ShiftedWithWrongSize, "central directory of 4000 bytes"},
    {"directory unreadable", BrokenDirectorySignature, "recovery mode"},
    {"offset beyond the file", [] { return WithEndField(BuildZipBytes(ThreeFiles()), 16, 0x7ffffff0u); },
     "the end record gives a wrong place for the central directory (offset 2147483632"},
    {"offset inside an entry", [] { return WithEndField(BuildZipBytes(ThreeFiles()), 16, 40); },
     "the end record gives a wrong place for the central directory (offset 40"},
    {"comment cut off", [] { return WithEndField(BuildZipBytes(ThreeFiles()), 20, 33, 2); },
     "the end record states a comment of 33 bytes; the file ends after 0"},
};

class DamagedEndRecord : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedEndRecord, EveryEntryIsReadAndTheDamageIsReported)
{
    TempDir tmp;
    const std::string path = tmp / "damaged.zip";
    WriteFile(path, GetParam().bytes());
    CZipEngine engine;
    ASSERT_NO_THROW(engine.Open(path, CZipEngine::zipOpenReadOnly));

    const ZipBytesArchive expected = ThreeFiles();
    ASSERT_EQ(engine.GetEntryCount(), expected.entries.size());
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(i, info));
        EXPECT_EQ(info.fileName, expected.entries[i].name);
        std::vector<uint8_t> data;
        ASSERT_TRUE(engine.ExtractEntryToMemory(i, data)) << info.fileName;
        EXPECT_EQ(std::string(data.begin(), data.end()), expected.entries[i].data) << info.fileName;
        EXPECT_TRUE(engine.TestEntry(i)) << info.fileName;
    }
    const std::vector<std::string> warnings = engine.GetOpenWarnings();
    std::string all;
    for (const std::string& w : warnings) all += w + "\n";
    EXPECT_NE(all.find(GetParam().warning), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedEndRecord, ::testing::ValuesIn(damageCases));

TEST(DamagedEndRecordKept, SoundArchivesOpenWithoutWarnings)
{
    TempDir tmp;
    ZipBytesArchive a = ThreeFiles();
    a.comment = std::string("decoy PK\x05\x06", 10) + std::string(18, '\0');
    for (const std::string& bytes : {BuildZipBytes(ThreeFiles()), BuildZipBytes(a), "stub" + BuildZipBytes(ThreeFiles())}) {
        WriteFile(tmp / "sound.zip", bytes);
        CZipEngine engine;
        engine.Open(tmp / "sound.zip", CZipEngine::zipOpenReadOnly);
        EXPECT_EQ(engine.GetEntryCount(), 3u);
        EXPECT_TRUE(engine.GetOpenWarnings().empty()) << engine.GetOpenWarnings().front();
    }
}

TEST(DamagedEndRecordKept, RewritingTheArchiveLeavesSoundRecords)
{
    TempDir tmp;
    ZipBytesArchive a = ThreeFiles();
    a.statedCount = 7;
    WriteFile(tmp / "a.zip", BuildZipBytes(a));
    {
        CZipEngine engine;
        engine.Open(tmp / "a.zip");
        ASSERT_FALSE(engine.GetOpenWarnings().empty());
        engine.DeleteEntries({1});
        EXPECT_TRUE(engine.GetOpenWarnings().empty());
        engine.Close();
    }
    CZipEngine again;
    again.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    EXPECT_EQ(again.GetEntryCount(), 2u);
    EXPECT_TRUE(again.GetOpenWarnings().empty());
}

TEST(DamagedEndRecordKept, AnotherDisksEndRecordIsStillRefused)
{
    TempDir tmp;
    std::string bytes = BuildZipBytes(ThreeFiles());
    const size_t end = bytes.rfind("PK\x05\x06");
    bytes[end + 4] = 1; // this disk
    bytes[end + 6] = 1; // the directory's disk
    WriteFile(tmp / "last-disk.zip", bytes);
    CZipEngine engine;
    try {
        engine.Open(tmp / "last-disk.zip", CZipEngine::zipOpenReadOnly);
        FAIL() << "a split archive's last disk was opened alone";
    } catch (const CZipException& e) {
        EXPECT_EQ(e.m_iCause, CZipException::badZipFile);
    }
}

} // namespace
