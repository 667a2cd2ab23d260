// Extraction with the work ahead writing the files: the workers write each entry to an unnamed file and the
// run names it. Files arrive with their bytes, modes and times; kept files stay; few descriptors do not stop
// a run; a folder on another file system gets its files copied.
#include "TempTree.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// One file to pack: its path inside the archive, its content and its permission bits.
struct Source {
    std::string name;
    std::string bytes;
    mode_t mode;
};

// Everything follows from the number. For 8 it is d1/f8.txt with 296 times 'i' and then "8", mode
// 0644. The number at the end keeps file 0 from being empty and makes the contents differ.
std::vector<Source> Sources(int count)
{
    std::vector<Source> out;
    const mode_t modes[] = {0644, 0600, 0755, 0444};
    for (int i = 0; i < count; ++i)
        out.push_back({"d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
                       std::string(static_cast<size_t>(i * 37 % 5000), static_cast<char>('a' + i % 26)) +
                           std::to_string(i),
                       modes[i % 4]});
    return out;
}

// An archive of the sources, made by the engine; each file's time is 2021-01-01 plus its number of hours.
std::string MakeArchive(const TempDir& dir, const std::vector<Source>& sources)
{
    CZipEngine zip;
    zip.Open(dir / "a.zip", CZipEngine::zipCreate);
    // The entries must be named d1/f8.txt and the like, without the way to the source folder,
    // because the tests look for them under those names.
    zip.SetBaseFolder((dir / "src").c_str());
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string path = dir / ("src/" + sources[i].name);
        // The order counts: a file of mode 0444 has to be written before its mode is set, the time
        // is set after the writing that would change it, and the engine reads all of it last.
        WriteFile(path, sources[i].bytes);
        ::chmod(path.c_str(), sources[i].mode);
        // UTIME_OMIT leaves the access time alone. File 2 gets 1609459200 + 7200.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1609459200 + static_cast<time_t>(i) * 3600, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        // An ASSERT would not compile here, as the function returns a value.
        EXPECT_TRUE(zip.AddFile(path, 6, false));
    }
    zip.Close();
    return dir / "a.zip";
}

// Extracts every entry under destination as a run does: the work ahead told where the files go.
std::vector<CZipEngine::ExtractResult> ExtractAll(const std::string& archive, const std::string& destination,
                                                  bool replace)
{
    CZipEngine zip;
    zip.Open(archive, CZipEngine::zipOpenReadOnly);
    std::vector<uint32_t> all(zip.GetEntryCount());
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    zip.ReadAhead(all, true, &destination);
    std::vector<CZipEngine::ExtractResult> results;
    // The entries are taken in the order they were announced, and the results come back in that
    // order too.
    for (uint32_t i : all) {
        // ExtractEntry only answers true or false, so its answer is turned into the result type
        // that ExtractEntryKeeping gives.
        if (replace) results.push_back(zip.ExtractEntry(i, destination) ? CZipEngine::extracted
                                                                        : CZipEngine::extractedBadData);
        else results.push_back(zip.ExtractEntryKeeping(i, destination));
    }
    zip.ReadAhead({});
    // Left until after the last file, since creating a file in a folder changes that folder's
    // time.
    zip.ApplyPendingFolderAttributes();
    return results;
}

std::map<std::string, std::string> Expected(const std::vector<Source>& sources)
{
    std::map<std::string, std::string> tree;
    for (const Source& s : sources) {
        // Folders are listed with a trailing slash and no content. Several files name the same
        // folder, and the map keeps it once.
        tree[s.name.substr(0, s.name.find('/')) + "/"] = "";
        tree[s.name] = s.bytes;
    }
    return tree;
}

} // namespace

TEST(ExtractAhead, FilesArriveWithTheirBytesModesAndTimes)
{
    TempDir dir;
    const std::vector<Source> sources = Sources(300);
    const std::string archive = MakeArchive(dir, sources);
    const std::string out = dir / "out";
    for (CZipEngine::ExtractResult r : ExtractAll(archive, out, true)) EXPECT_EQ(r, CZipEngine::extracted);
    // The whole tree is compared, so a leftover temporary file fails as surely as a missing one.
    EXPECT_EQ(DiffSnapshots(Expected(sources), SnapshotTree(out)), "");
    for (size_t i = 0; i < sources.size(); ++i) {
        struct stat st;
        ASSERT_EQ(::stat((out + "/" + sources[i].name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, sources[i].mode) << sources[i].name;
        EXPECT_EQ(st.st_mtime, 1609459200 + static_cast<time_t>(i) * 3600) << sources[i].name;
    }
}

TEST(ExtractAhead, KeptFilesStayAndReplacedOnesChange)
{
    TempDir dir;
    const std::vector<Source> sources = Sources(60);
    const std::string archive = MakeArchive(dir, sources);
    const std::string out = dir / "out";
    // Every third file is there beforehand, so kept and new files mix within one run.
    for (size_t i = 0; i < sources.size(); i += 3) WriteFile(out + "/" + sources[i].name, "older");

    const std::vector<CZipEngine::ExtractResult> kept = ExtractAll(archive, out, false);
    for (size_t i = 0; i < sources.size(); ++i) {
        // Result i belongs to source i because the archive was filled in that order. A remainder
        // of 0 marks the files that were there before.
        EXPECT_EQ(kept[i], i % 3 ? CZipEngine::extracted : CZipEngine::keptExisting) << sources[i].name;
        EXPECT_EQ(ReadFile(out + "/" + sources[i].name), i % 3 ? sources[i].bytes : "older");
    }
    // This run also has to replace files the first one left with mode 0444, such as number 7.
    ExtractAll(archive, out, true);
    EXPECT_EQ(DiffSnapshots(Expected(sources), SnapshotTree(out)), ""); // nothing else left behind either
}

TEST(ExtractAhead, FewFileDescriptorsDoNotStopTheRun)
{
    TempDir dir;
    const std::vector<Source> sources = Sources(400);
    const std::string archive = MakeArchive(dir, sources);
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit few = before;
    // Only the soft limit is lowered, so it can be raised again without privileges. With 400
    // entries, one open descriptor for each would go far past 48.
    few.rlim_cur = 48;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    std::vector<CZipEngine::ExtractResult> results;
    // The limit holds for the whole process, so it is put back on a throw as well; later tests
    // would otherwise run with 48.
    try {
        results = ExtractAll(archive, dir / "out", true);
    } catch (...) {
        ::setrlimit(RLIMIT_NOFILE, &before);
        throw;
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
    for (CZipEngine::ExtractResult r : results) EXPECT_EQ(r, CZipEngine::extracted);
    EXPECT_EQ(DiffSnapshots(Expected(sources), SnapshotTree(dir / "out")), "");
}

TEST(ExtractAhead, AFolderOnAnotherFileSystemGetsItsFilesCopied)
{
    TempDir dir;
    const std::vector<Source> sources = Sources(40);
    const std::string archive = MakeArchive(dir, sources);
    const std::string out = dir / "out";
    ::mkdir(out.c_str(), 0755);
    ::mkdir((out + "/d3").c_str(), 0755);
    // Files whose number leaves 3 when divided by 7 land on this mount, 6 of the 40. A file cannot
    // be renamed or linked across file systems, so their bytes must be copied.
    if (::mount("kestrune-test", (out + "/d3").c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    std::vector<CZipEngine::ExtractResult> results;
    try {
        results = ExtractAll(archive, out, true);
    } catch (...) {
        ::umount((out + "/d3").c_str());
        throw;
    }
    // Taken before the unmount, because the files on the tmpfs disappear with it.
    const std::map<std::string, std::string> got = SnapshotTree(out);
    ::umount((out + "/d3").c_str());
    for (CZipEngine::ExtractResult r : results) EXPECT_EQ(r, CZipEngine::extracted);
    EXPECT_EQ(DiffSnapshots(Expected(sources), got), "");
}
