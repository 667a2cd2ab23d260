// Which of an entry's times is taken (NTFS, then the extended timestamp, then Info-ZIP's old Unix field,
// then the DOS time as local time), and the DOS read-only attribute kept on extraction.
#include "TempTree.h"
#include "ZipBytes.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

namespace {

// 2020-06-01 12:00:00 as DOS fields.
constexpr uint16_t kDosDate = (40 << 9) | (6 << 5) | 1;
// The hour sits above six bits of minutes and five bits of two-second units, so 12 << 11 is noon
// sharp. The date counts its years from 1980, which makes 2020 a 40.
constexpr uint16_t kDosTime = 12 << 11;

// The local form ends in two 16-bit ids and is 12 bytes long; the central form holds the two times
// alone, 8 bytes. The cases pass true for local extras and false for central ones.
std::string UnixOld(uint32_t atime, uint32_t mtime, bool local)
{
    return ZipExtraBlock(0x5855, ZipLe32(atime) + ZipLe32(mtime) + (local ? ZipLe16(1000) + ZipLe16(1000) : ""));
}
// The leading flag byte has only bit 0 set, which announces a modification time and no others, so
// exactly one 32-bit time follows.
std::string ExtTimestamp(uint32_t mtime) { return ZipExtraBlock(0x5455, std::string(1, '\x01') + ZipLe32(mtime)); }
std::string Ntfs(int64_t unixTime)
{
    // NTFS counts units of 100 ns from 1601, which lies 11644473600 seconds before the Unix epoch.
    // For 1300000000 that gives 12944473600 seconds, times 10000000.
    const uint64_t fileTime = static_cast<uint64_t>(unixTime + 11644473600) * 10000000u;
    // Four reserved bytes, then attribute 1 with its size of 24 bytes: three 64-bit times. All
    // three are the same, so the cases do not tell which of them was read.
    return ZipExtraBlock(0x000a, ZipLe32(0) + ZipLe16(1) + ZipLe16(24) + ZipLe64(fileTime) + ZipLe64(fileTime) +
                                     ZipLe64(fileTime));
}

// A fixed zone without summer time, so that a DOS time read as UTC is caught.
class InZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text is copied because setenv may invalidate the pointer getenv returned.
        if (const char* tz = std::getenv("TZ")) m_saved = tz;
        m_had = std::getenv("TZ") != nullptr;
        ::setenv("TZ", "EST5", 1);
        ::tzset();
    }
    void TearDown() override
    {
        // A variable that was not set must be removed again rather than set to an empty text;
        // m_saved alone could not tell the two apart. The tzset call after it makes the C library
        // take up the zone again.
        if (m_had) ::setenv("TZ", m_saved.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    std::string m_saved;
    bool m_had = false;
};

struct TimeCase {
    const char* label;
    std::string localExtra, centralExtra;
    time_t expected;
};

TEST_F(InZone, TheMostPreciseTimeFieldWins)
{
    const TimeCase cases[] = {
        {"DOS time alone, local time", "", "", 1591030800}, // 12:00 in UTC-5 is 17:00 UTC
        {"old Info-ZIP Unix field", UnixOld(1, 1500000000, true), UnixOld(1, 1500000000, false), 1500000000},
        {"extended timestamp over the old Unix field", UnixOld(1, 1500000000, true),
         UnixOld(1, 1500000000, false) + ExtTimestamp(1400000000), 1400000000},
        {"NTFS over both", "", ExtTimestamp(1400000000) + UnixOld(1, 1500000000, false) + Ntfs(1300000000), 1300000000},
        {"a short old Unix field is no time", "", ZipExtraBlock(0x5855, ZipLe32(5)), 1591030800},
    };
    for (const TimeCase& c : cases) {
        // Each case has its own archive and folder, so no file or time of an earlier case can
        // satisfy a later one. The DOS fields are the same throughout; only the extra fields vary.
        ZipBytesArchive a;
        ZipBytesEntry e{"t.txt", "time"};
        e.dosDate = kDosDate;
        e.dosTime = kDosTime;
        e.localExtra = c.localExtra;
        e.centralExtra = c.centralExtra;
        a.entries = {e};
        TempDir tmp;
        WriteFile(tmp / "a.zip", BuildZipBytes(a));
        CZipEngine engine;
        engine.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
        EntryInfo info;
        ASSERT_TRUE(engine.GetEntryInfo(0, info));
        // The time is checked twice, as reported here and on the extracted file below, since a
        // listing and an extraction could differ.
        EXPECT_EQ(info.modTime, c.expected) << c.label;
        ASSERT_TRUE(engine.ExtractEntry(0, tmp / "out"));
        struct stat st;
        ASSERT_EQ(::stat((tmp / "out/t.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, c.expected) << c.label;
    }
}

mode_t CurrentUmask()
{
    // The mask can only be read by setting it, so a throwaway value goes in and the old one
    // straight back. The mask belongs to the whole process: a file created by another thread in
    // between would get 022.
    const mode_t m = ::umask(022);
    ::umask(m);
    return m;
}

struct ModeCase {
    const char* label;
    uint8_t host;
    uint32_t externalAttr;
    mode_t expected;
};

TEST(DosAttributes, ReadOnlyClearsTheWriteBitsOnExtraction)
{
    // What a new file gets when the archive gives no Unix mode. With a umask of 022 this is 0644,
    // and the read-only cases then expect 0444.
    const mode_t plain = 0666 & ~CurrentUmask();
    const ModeCase cases[] = {
        {"MS-DOS read-only", 0, 0x01, plain & ~mode_t(0222)},
        {"NTFS read-only and archive", 11, 0x21, plain & ~mode_t(0222)},
        {"VFAT read-only", 14, 0x01, plain & ~mode_t(0222)},
        {"MS-DOS archive bit only", 0, 0x20, plain},
        {"Unix mode wins over the low bit", 3, (0100644u << 16) | 0x01, 0644},
    };
    for (const ModeCase& c : cases) {
        ZipBytesArchive a;
        ZipBytesEntry e{"f.txt", "mode"};
        e.host = c.host;
        e.externalAttr = c.externalAttr;
        a.entries = {e};
        TempDir tmp;
        WriteFile(tmp / "a.zip", BuildZipBytes(a));
        CZipEngine engine;
        engine.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
        ASSERT_TRUE(engine.ExtractEntry(0, tmp / "out")) << c.label;
        struct stat st;
        ASSERT_EQ(::stat((tmp / "out/f.txt").c_str(), &st), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(st.st_mode & 0777, c.expected) << c.label;
        EXPECT_EQ(ReadFile(tmp / "out/f.txt"), "mode") << c.label;
    }
}

TEST(DosAttributes, AReadOnlyFileIsReplacedByTheNextExtraction)
{
    ZipBytesArchive a;
    ZipBytesEntry e{"f.txt", "mode"};
    e.host = 0;
    e.externalAttr = 0x01;
    a.entries = {e};
    TempDir tmp;
    WriteFile(tmp / "a.zip", BuildZipBytes(a));
    CZipEngine engine;
    engine.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    ASSERT_TRUE(engine.ExtractEntry(0, tmp / "out"));
    // The first extraction left f.txt without write bits, so for an ordinary user simply opening
    // it for writing would fail. The replacement has to succeed all the same.
    EXPECT_TRUE(engine.ExtractEntry(0, tmp / "out"));
    EXPECT_EQ(ReadFile(tmp / "out/f.txt"), "mode");
}

} // namespace

TEST(EntryInfoReuse, OneRecordFilledOverAndOverHoldsNothingOfTheEntryBefore)
{
    // A listing fills one EntryInfo for every entry: a Unix mode, a folder or a comment of one entry must not
    // stay on the next, which has none.
    ZipBytesArchive a;
    ZipBytesEntry link{"link", "target"};
    link.externalAttr = 0120777u << 16;
    ZipBytesEntry dos{"plain.txt", "text"};
    dos.host = 0;
    dos.externalAttr = 0x20;
    ZipBytesEntry folder{"dir/", ""};
    folder.host = 0;
    folder.externalAttr = 0x10;
    // The order matters: a plain DOS entry follows the link and another follows the folder, so a
    // leftover mode, link flag or folder flag would show on the very next entry.
    a.entries = {link, dos, folder, dos};
    a.entries[3].name = "again.txt";
    TempDir tmp;
    WriteFile(tmp / "a.zip", BuildZipBytes(a));
    CZipEngine engine;
    engine.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    EntryInfo reused;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        ASSERT_TRUE(engine.GetEntryInfo(i, reused));
        // A record made anew for each entry has no past, so any difference from the reused one is
        // something left over.
        EntryInfo fresh;
        ASSERT_TRUE(engine.GetEntryInfo(i, fresh));
        EXPECT_EQ(reused.fileName, fresh.fileName);
        EXPECT_EQ(reused.unixMode, fresh.unixMode) << fresh.fileName;
        EXPECT_EQ(reused.isSymlink, fresh.isSymlink) << fresh.fileName;
        EXPECT_EQ(reused.isFolder, fresh.isFolder) << fresh.fileName;
        EXPECT_EQ(reused.attributes, fresh.attributes) << fresh.fileName;
    }
    ASSERT_TRUE(engine.GetEntryInfo(1, reused));
    // The loop only compares two records with each other; this pins the value itself, as a DOS
    // entry has no Unix mode.
    EXPECT_EQ(reused.unixMode, 0u);
}
