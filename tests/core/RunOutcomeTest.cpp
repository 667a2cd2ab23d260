// How each run ends, as a table of runs and outcomes: the counts, the end message, what the observer heard,
// and the archive afterwards (readable, holding the entries it had plus those completed).
#include "CliHarness.h"
#include "CommandRunner.h"
#include "CoreFixture.h"
#include "KestruneDoc.h"
#include "OutcomeCounts.h"
#include "OperationRun.h"
#include "RunSummary.h"
#include "ScriptedObserver.h"
#include "ScriptedSeam.h"
#include "TempTree.h"

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// 24 MiB, or 25,165,824 bytes. In the cancel cases the other two files add fewer than ten bytes,
// so 20 percent of the run, about 5 million bytes, falls well inside big.bin.
constexpr size_t kBig = 24u << 20; // past the size the engine reads whole, so it streams in steps

// What a run must end with. The counts are done, exists, skipped, failed and left, in that order.
// An item whose error stops the run belongs to left, not to failed: the extract that fills the
// disk has four items and expects one done and three left.
struct Expect {
    RunCounts counts;
    bool cancelled = false;
    bool stopped = false;
    bool diskFull = false;
    // Being only a prefix, it can break off before text the case does not fix, such as the
    // system's reason after "Stopped at 'big.bin': ".
    std::string messageStart; // the end message begins with this
    // When a stop is expected but this is empty, the item's name is not compared.
    std::string stoppedAt;    // the item named by the stop, or ""
};

// Run sends a request through the shared doc, observer and cancel, and Check then compares the
// outcome with what that same observer heard. Both expect an observer that has heard one run only,
// so a test that makes several runs in one fixture has to renew it between them.
class RunOutcomeTest : public CoreTest {
protected:
    // Declared before doc, which is built from it: members are initialised in this order and
    // destroyed in the reverse one.
    ScriptedSeam seam;
    CKestruneDoc doc{seam};
    ScriptedObserver observer;
    CancelEvent cancel;
    // Mount points in the order they were made; an entry is added only after its mount succeeded.
    std::vector<std::string> m_mounts;

    void TearDown() override
    {
        // The archive may lie on a mounted disk, so it is closed while that disk is still there.
        doc.CloseArchive();
        // Last mounted goes first, in case one mount lies inside another. MNT_DETACH takes the
        // mount out of the tree at once even if something still holds a file on it.
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
        CoreTest::TearDown();
    }

    // A 2 MiB file system at folder, or false where this process cannot mount one.
    bool SmallDisk(const std::string& folder)
    {
        // The mount point has to exist. If the mount then fails, the folder stays behind as an
        // ordinary one on the normal disk, so a caller must not go on after false.
        fs::create_directories(folder);
        // Root alone is not enough, since a container may refuse the mount, hence the second test.
        // The full-disk cases write 3 MiB of incompressible data, which cannot fit in these 2 MiB
        // whatever the compression.
        if (::geteuid() != 0 || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") != 0)
            return false;
        m_mounts.push_back(folder);
        return true;
    }

    // A file this process cannot read: mode 000 for a user; for root, who reads through modes, this
    // process's own memory at offset 0 (unmapped, so a read fails) bound over the file.
    bool Unreadable(const std::string& path)
    {
        // Written first in both ways: permissions need a file to act on, and a bind mount needs an
        // existing file as its target.
        WriteFile(path, "secret");
        if (::geteuid() != 0) {
            fs::permissions(path, fs::perms::none);
            return true;
        }
        // When the bind fails, the file is still the plain readable one, so false has to make the
        // caller skip the case.
        if (::mount("/proc/self/mem", path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        // Recorded because the path cannot be deleted while the bind is on it.
        m_mounts.push_back(path);
        return true;
    }

    // The archive's entry names, each checked by a fresh engine (and by unzip where there is one).
    std::vector<std::string> CheckedEntries(const std::string& archive)
    {
        std::vector<std::string> names;
        // Callers close the engine that wrote the archive before coming here, so this one reads
        // the finished file and not another engine's state in memory.
        CZipEngine check;
        check.Open(archive, CZipEngine::zipOpenReadOnly);
        EntryInfo info;
        for (uint32_t i = 0; i < check.GetEntryCount(); ++i) {
            EXPECT_TRUE(check.GetEntryInfo(i, info));
            names.push_back(info.fileName);
            // An exception is caught for each entry on its own: it becomes a test failure with the
            // entry's name, and the entries after it are still checked.
            try {
                EXPECT_TRUE(check.TestEntry(i)) << info.fileName;
            } catch (const std::exception& e) {
                ADD_FAILURE() << info.fileName << ": " << DescribeException(e);
            }
        }
        check.Close();
        // A reader independent of the engine that wrote the archive. With -t it tests every entry,
        // and it exits with 0 only when it found nothing wrong.
        if (HaveProgram("unzip")) {
            CommandResult u = RunCommand({"unzip", "-tqq", archive});
            EXPECT_TRUE(u.Exited(0)) << u.Describe();
        }
        // Sorted so that callers can compare without knowing the order in the archive; their
        // expected lists must be sorted too. Duplicates stay, so an entry added twice shows up as
        // two names.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Paths of the files at any depth, relative to folder and sorted. Folders are left out, so an
    // empty one left behind does not show here.
    std::vector<std::string> FilesUnder(const std::string& folder)
    {
        std::vector<std::string> files;
        // A run that extracted nothing may not have made its destination. The iterator would throw
        // on a missing folder, so this counts as no files.
        if (!fs::exists(folder))
            return files;
        for (const auto& p : fs::recursive_directory_iterator(folder))
            if (!p.is_directory())
                files.push_back(fs::relative(p.path(), folder).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    // An archive of: small.txt, big.bin (kBig incompressible bytes, stored), last.txt.
    std::string ThreeEntryArchive(const std::string& name)
    {
        return MakeZip(name, {{"small.txt", "small"}, {"big.bin", PseudoRandomBytes(kBig, 3)}, {"last.txt", "last"}});
    }

    // An archive whose two entries are encrypted with "pw".
    std::string EncryptedArchive(const std::string& name)
    {
        WriteFile(Path("plain/e1.txt"), "one");
        WriteFile(Path("plain/e2.txt"), "two");
        const std::string archive = Path(name);
        CZipEngine engine;
        engine.Open(archive, CZipEngine::zipCreate);
        // Set before the files are added, so that both go in encrypted.
        engine.SetPassword("pw");
        engine.AddFile(Path("plain/e1.txt"), 6, false, 15, 65535);
        engine.AddFile(Path("plain/e2.txt"), 6, false, 15, 65535);
        engine.Close();
        return archive;
    }

    // Makes src/ with small.txt, big.bin and last.txt.
    std::string Sources(size_t bigSize = kBig)
    {
        WriteFile(Path("src/small.txt"), "small");
        // The cancel case keeps the default size, so that the file streams in steps; the full-disk
        // runs pass 3 MiB, more than the small disk holds.
        WriteFile(Path("src/big.bin"), PseudoRandomBytes(bigSize, 5));
        WriteFile(Path("src/last.txt"), "last");
        return Path("src");
    }

    // Runs on the document's engine unless the request names another.
    RunOutcome Run(RunRequest request)
    {
        // Each kind of request has its own engine pointer, so visit fills it in whichever kind
        // this is. An engine already named is kept, as the backup test needs. The request is a
        // copy, so the caller's own is not changed. The document's archive must be open by now.
        std::visit([this](auto& r) { r.engine = r.engine ? r.engine : &doc.EngineToChange(); }, request);
        return ExecuteRun(request, observer, cancel, RunStart::atOnce);
    }

    static ExtractRequest Extract(std::vector<uint32_t> indexes, const std::string& destination, bool overwrite)
    {
        // Folders are always recreated, so the entry d/b lands in d/b under the destination, where
        // the case with existing targets has put its own file.
        return ExtractRequest{
            .indexes = std::move(indexes), .destination = destination, .withFolders = true, .overwriteExisting = overwrite};
    }

    // paths: the base folder first, then what to add.
    static AddRequest Add(std::vector<std::string> paths, bool askPassword = false)
    {
        // The first element is split off as the base: Add({src, src}) adds the folder src with src
        // as its base, so its files get names such as sub/z.txt.
        return AddRequest{
            .paths = {paths.begin() + 1, paths.end()}, .baseFolder = paths.at(0), .level = 6, .askPasswordPerItem = askPassword};
    }

    // Compares one finished run from three sides: the outcome, the end message built from it, and
    // the ends the observer heard. It fits runs cancelled inside an item and stops caused by an
    // item's error, the two kinds in which the observer hears of the item where the run ended.
    void Check(const RunOutcome& outcome, const Expect& e, const std::string& label)
    {
        SCOPED_TRACE(label);
        ExpectCounts(outcome, e.counts);
        EXPECT_EQ(outcome.cancelled, e.cancelled);
        EXPECT_EQ(outcome.stopped.has_value(), e.stopped);
        EXPECT_EQ(outcome.diskFull, e.diskFull);
        // The comparison above does not end the test when it fails, so the optional can still be
        // empty here and is tested before it is read.
        if (e.stopped && outcome.stopped && !e.stoppedAt.empty()) {
            EXPECT_EQ(outcome.stopped->name, e.stoppedAt);
        }
        const std::string message = EndMessage(outcome);
        // rfind from position 0 can only match at the very start, which makes this a prefix test.
        EXPECT_EQ(message.rfind(e.messageStart, 0), 0u) << message;
        // A success is said only of a run that did everything; a read error is never a full disk.
        EXPECT_EQ(message.find("Successful") != std::string::npos, outcome.AllDone()) << message;
        EXPECT_EQ(message.find("No Enough space") != std::string::npos, e.diskFull) << message;
        // A run that was given no items belongs here too: its message begins with "0 extracted"
        // and announces no success.
        if (!outcome.AllDone()) {
            EXPECT_NE(message.find(CountsText(outcome)), std::string::npos) << message;
        }
        // Every item that ended was told to the observer, the way it ended.
        size_t told[5] = {};
        // The end is used as an index, so the five values of ItemEnd have to be 0 to 4.
        for (const auto& end : observer.ends)
            ++told[static_cast<int>(end.end)];
        EXPECT_EQ(told[static_cast<int>(ItemEnd::done)], e.counts.done);
        EXPECT_EQ(told[static_cast<int>(ItemEnd::exists)], e.counts.exists);
        EXPECT_EQ(told[static_cast<int>(ItemEnd::skipped)], e.counts.skipped);
        // The item that stops the run is told as failed but counted as left. For the extract that
        // fills the disk, failed is 0 and the observer still hears one failure.
        EXPECT_EQ(told[static_cast<int>(ItemEnd::failed)], e.counts.failed + (e.stopped ? 1 : 0));
        // One at most, since the run ends at the item that was cancelled; the items after it are
        // left without being told.
        EXPECT_EQ(told[static_cast<int>(ItemEnd::cancelled)], e.cancelled && e.counts.left > 0 ? 1u : 0u);
    }
};

// Runs that end in each way, the archive left intact and the destination without partial files.
TEST_F(RunOutcomeTest, EachRunEndsTheWayItsEntriesDid)
{
    // The functions of a case run only when its turn comes, after the previous case's files are
    // gone. That lets cases share the document and reuse names such as add.zip.
    struct Case {
        std::string name;
        // Prepares the document and the observer and returns the run; nullopt skips the case here.
        std::function<std::optional<RunRequest>()> setUp;
        Expect expect;
        // Checks what is on disk afterwards.
        std::function<void()> after;
    };
    // Goes into the case's label only, and follows the same root test that Unreadable uses.
    const std::string unreadableNote = ::geteuid() == 0 ? "(root: a memory file bound over it)" : "(mode 000)";
    const std::vector<Case> cases = {
        {"test: every entry done",
         [&]() -> std::optional<RunRequest> {
             // Three entries but two done: the folder entry d/ is not counted in a test run.
             EXPECT_TRUE(doc.OpenArchive(MakeZip("t.zip", {{"d/", ""}, {"d/a", "a"}, {"b", "b"}})));
             return TestRequest{};
         },
         {{2, 0, 0, 0, 0}, false, false, false, "Operation done Successful,No errors", ""}, nullptr},
        {"test: a damaged entry fails alone",
         [&]() -> std::optional<RunRequest> {
             const std::string zip = MakeZip("bad.zip", {{"a", "aaaa"}, {"b", "BBBBBBBB"}, {"c", "cccc"}});
             std::string bytes = ReadFile(zip);
             // The content is found because it lies uncompressed in the archive. Changing the last
             // of the eight bytes keeps every size and offset right, so only the checksum of b is
             // wrong and its neighbours still pass.
             bytes[bytes.find("BBBBBBBB") + 7] = 'C';
             WriteFile(zip, bytes);
             EXPECT_TRUE(doc.OpenArchive(zip));
             return TestRequest{};
         },
         {{2, 0, 0, 1, 0}, false, false, false, "Operation done with errors: 1 item failed\n\nb: Crc mismatched", ""},
         nullptr},
        {"test: cancelled inside the big entry",
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(ThreeEntryArchive("three.zip")));
             observer.cancel = &cancel;
             // At 20 percent small.txt is finished and big.bin is under way, hence one tested and
             // two not: big.bin and last.txt.
             observer.cancelAtPercent = 20;
             return TestRequest{};
         },
         {{1, 0, 0, 0, 2}, true, false, false, "Operation Canceled\n1 tested, 2 not tested", ""}, nullptr},
        {"extract: nothing given",
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(MakeZip("x.zip", {{"a", "a"}})));
             return Extract({}, Path("none"), false);
         },
         {{0, 0, 0, 0, 0}, false, false, false, "0 extracted", ""}, nullptr},
        {"extract: every target there already",
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(MakeZip("x.zip", {{"a", "a"}, {"d/b", "b"}, {"c", "c"}})));
             // The files hold other text than the entries, so an overwrite would show in the check
             // afterwards.
             for (const char* f : {"a", "d/b", "c"})
                 WriteFile(Path("there/") + f, "mine");
             return Extract({0, 1, 2}, Path("there"), false);
         },
         {{0, 3, 0, 0, 0}, false, false, false, "0 extracted, 3 skipped: already there", ""},
         [&] { EXPECT_EQ(ReadFile(Path("there/d/b")), "mine"); }},
        {"extract: no password given for either entry",
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(EncryptedArchive("enc.zip")));
             // One answer for each encrypted entry, both without a password. That skips the entry;
             // it does not fail it or cancel the run.
             observer.passwords = {std::nullopt, std::nullopt};
             return Extract({0, 1}, Path("enc"), true);
         },
         {{0, 0, 2, 0, 0}, false, false, false, "0 extracted, 2 skipped: no password given", ""},
         [&] { EXPECT_EQ(FilesUnder(Path("enc")), std::vector<std::string>{}); }},
        {"extract: cancelled inside the big entry",
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(ThreeEntryArchive("three.zip")));
             observer.cancel = &cancel;
             observer.cancelAtPercent = 20;
             return Extract({0, 1, 2}, Path("out"), true);
         },
         {{1, 0, 0, 0, 2}, true, false, false, "Operation Canceled\n1 extracted, 2 not extracted", ""},
         // No partial big.bin, no temporary file beside it.
         [&] { EXPECT_EQ(FilesUnder(Path("out")), std::vector<std::string>{"small.txt"}); }},
        {"extract: the disk fills up",
         [&]() -> std::optional<RunRequest> {
             if (!SmallDisk(Path("disk")))
                 return std::nullopt;
             // The archive lies outside the small disk, so only the extracted files use up its
             // space. The last two entries are tiny and follow big.bin to show that they are not
             // tried after the stop.
             EXPECT_TRUE(doc.OpenArchive(MakeZip("full.zip", {{"small.txt", "small"},
                                                              {"big.bin", PseudoRandomBytes(3u << 20, 4)},
                                                              {"c.txt", "c"}, {"d.txt", "d"}})));
             return Extract({0, 1, 2, 3}, Path("disk/out"), true);
         },
         {{1, 0, 0, 0, 3}, false, true, true, "No Enough space\nStopped at 'big.bin': ", "big.bin"},
         [&] { EXPECT_EQ(FilesUnder(Path("disk")), std::vector<std::string>{"out/small.txt"}); }},
        {"add: every item done",
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(MakeZip("add.zip", {{"old1", "1"}, {"old2", "2"}})));
             WriteFile(Path("in/new.txt"), "new");
             return Add({"", Path("in/new.txt")});
         },
         {{1, 0, 0, 0, 0}, false, false, false, "Operation done Successful,No errors", ""},
         [&] { EXPECT_EQ(CheckedEntries(Path("add.zip")), (std::vector<std::string>{"new.txt", "old1", "old2"})); }},
        {"add: no password given",
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(MakeZip("add.zip", {{"old1", "1"}})));
             WriteFile(Path("in/new.txt"), "new");
             observer.passwords = {std::nullopt};
             return Add({"", Path("in/new.txt")}, 1);
         },
         {{0, 0, 1, 0, 0}, false, false, false, "0 added, 1 skipped: no password given", ""},
         [&] { EXPECT_EQ(CheckedEntries(Path("add.zip")), std::vector<std::string>{"old1"}); }},
        {"add: an unreadable file fails alone " + unreadableNote,
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(MakeZip("add.zip", {{"old1", "1"}})));
             WriteFile(Path("in/a.txt"), "a");
             WriteFile(Path("in/c.txt"), "c");
             if (!Unreadable(Path("in/b.txt")))
                 return std::nullopt;
             // The unreadable file stands in the middle, so c.txt in the archive proves that the
             // run went on past it.
             return Add({"", Path("in/a.txt"), Path("in/b.txt"), Path("in/c.txt")});
         },
         {{2, 0, 0, 1, 0}, false, false, false, "Operation done with errors: 1 item failed", ""},
         [&] { EXPECT_EQ(CheckedEntries(Path("add.zip")), (std::vector<std::string>{"a.txt", "c.txt", "old1"})); }},
        {"add: cancelled inside the big file",
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(MakeZip("add.zip", {{"old1", "1"}, {"old2", "2"}})));
             const std::string src = Sources();
             observer.cancel = &cancel;
             observer.cancelAtPercent = 20;
             return Add({"", src + "/small.txt", src + "/big.bin", src + "/last.txt"});
         },
         {{1, 0, 0, 0, 2}, true, false, false, "Operation Canceled\n1 added, 2 not added", ""},
         [&] { EXPECT_EQ(CheckedEntries(Path("add.zip")), (std::vector<std::string>{"old1", "old2", "small.txt"})); }},
        {"add: the disk fills up",
         [&]() -> std::optional<RunRequest> {
             if (!SmallDisk(Path("disk")))
                 return std::nullopt;
             // Here the archive itself lies on the small disk and the sources do not, so it is the
             // writing of the archive that runs out of space.
             EXPECT_TRUE(doc.OpenArchive(MakeZip("disk/add.zip", {{"old1", "1"}})));
             const std::string src = Sources(3u << 20);
             return Add({"", src + "/small.txt", src + "/big.bin", src + "/last.txt"});
         },
         {{1, 0, 0, 0, 2}, false, true, true, "No Enough space\nStopped at '", ""},
         [&] {
             EXPECT_EQ(CheckedEntries(Path("disk/add.zip")), (std::vector<std::string>{"old1", "small.txt"}));
             // Nothing but the archive may remain on the disk, so a temporary file left by the
             // stopped add would fail this.
             EXPECT_EQ(FilesUnder(Path("disk")), std::vector<std::string>{"add.zip"});
         }},
        {"delete: every entry done",
         [&]() -> std::optional<RunRequest> {
             EXPECT_TRUE(doc.OpenArchive(MakeZip("del.zip", {{"a", "1"}, {"b", "2"}, {"c", "3"}})));
             // Index 2 is given twice and counts once: a and c are deleted, two are done, and b is
             // still there.
             return DeleteRequest{.indexes = {0, 2, 2}};
         },
         {{2, 0, 0, 0, 0}, false, false, false, "Operation done Successful,No errors", ""},
         [&] { EXPECT_EQ(CheckedEntries(Path("del.zip")), std::vector<std::string>{"b"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Renewed before setUp, which scripts it. Ends, passwords or a cancel percentage kept from
        // the case before would spoil this one.
        observer = ScriptedObserver();
        cancel.Reset();
        std::optional<RunRequest> params = c.setUp();
        if (!params) {
            // Printed instead of using GTEST_SKIP, which would leave the whole test and drop the
            // cases still to come.
            std::printf("[ skipped  ] %s: not possible for this user\n", c.name.c_str());
        } else {
            RunOutcome outcome = Run(*params);
            Check(outcome, c.expect, c.name);
            if (c.expect.cancelled) {
                // Cancel came inside the entry: after some of its bytes, before its end.
                ASSERT_FALSE(observer.progress.empty());
                // Cancel was asked for at 20 percent, so a last report under 50 shows that the
                // engine gave up early and did not finish the entry.
                EXPECT_LT(observer.progress.back(), 50);
                // Takes the part after the last slash, since an added item goes by its source
                // path. Without a slash rfind gives npos, and npos + 1 is 0, so the name is taken
                // whole.
                EXPECT_EQ(observer.ends.back().name.substr(observer.ends.back().name.rfind('/') + 1), "big.bin");
            }
            if (c.expect.stopped) {
                // One error that stops the run: the items after it are not tried, so nothing repeats it.
                EXPECT_EQ(observer.ends.back().end, ItemEnd::failed);
            }
            // Closed before the check, which reads the archive from disk with another engine.
            doc.CloseArchive();
            if (c.after)
                c.after();
        }
        // Needed for a skipped case, whose setUp may have opened an archive before it gave up.
        // After a case that ran, this is a second close and has nothing left to do.
        doc.CloseArchive();
        for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
        // Emptied so that TearDown does not try to unmount the same paths again.
        m_mounts.clear();
        std::error_code ec;
        // Clears the test folder but keeps it for the next case. This comes after the unmounting,
        // because a mount point cannot be removed; errors go into ec and do not throw.
        for (const auto& p : fs::directory_iterator(m_dir))
            fs::remove_all(p.path(), ec);
    }
}

// A folder backup into its own engine: an unreadable file fails alone and the backup goes on; a full disk
// stops it with one message, and what it wrote is a whole archive.
TEST_F(RunOutcomeTest, BackupGoesPastAnUnreadableFileAndStopsOnAFullDisk)
{
    const std::string src = Sources(3u << 20);
    WriteFile(src + "/sub/z.txt", "z");
    // Both cases back up this same folder, so without the unreadable file neither can run and the
    // whole test is skipped.
    if (!Unreadable(src + "/sub/locked.txt"))
        GTEST_SKIP() << "cannot make a file this process cannot read";
    const struct {
        const char* name;
        bool smallDisk;
        // The five done on the roomy disk are small.txt, big.bin, last.txt, the folder sub/ and
        // sub/z.txt. The full-disk row leaves its counts empty because they are not compared.
        Expect expect;
        std::vector<std::string> entries; // besides the folders
    } cases[] = {
        {"roomy disk", false, {{5, 0, 0, 1, 0}, false, false, false, "Operation done with errors: 1 item failed", ""},
         {"big.bin", "last.txt", "small.txt", "sub/z.txt"}},
        {"full disk", true, {{}, false, true, true, "No Enough space\nStopped at '", ""}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        observer = ScriptedObserver();
        const std::string folder = Path(c.smallDisk ? "disk" : "roomy");
        if (c.smallDisk && !SmallDisk(folder)) {
            std::printf("[ skipped  ] %s: cannot mount a small disk\n", c.name);
            continue;
        }
        fs::create_directories(folder);
        const std::string archive = folder + "/backup.zip";
        CZipEngine backup;
        ASSERT_TRUE(doc.OpenZip(backup, archive, CZipEngine::zipCreate));
        AddRequest request = Add({src, src});
        // Set here so that Run does not put the document's engine in its place.
        request.engine = &backup;
        const RunOutcome outcome = Run(request);
        doc.CloseZip(backup);
        const std::vector<std::string> names = CheckedEntries(archive);
        // Check is not used for the full disk: how many items went in before the stop depends on
        // the order in which the folder was read, so only what holds in any order is tested.
        if (c.smallDisk) {
            // Whatever went in before the disk filled up, nothing after the stop: big.bin is not there.
            EXPECT_TRUE(outcome.stopped && outcome.diskFull);
            EXPECT_TRUE(outcome.failures.size() <= 1u); // the unreadable file, if reached before the stop
            // At 3 MiB it cannot fit on the disk whatever came before it, and a part of it must
            // not stay in the archive.
            EXPECT_EQ(std::count(names.begin(), names.end(), "big.bin"), 0);
            // Items never reached are still counted, as left, so the total is the same wherever
            // the run stopped.
            EXPECT_EQ(outcome.counts.Total(), 6u); // three files, sub/, z.txt, locked.txt
            EXPECT_EQ(EndMessage(outcome).rfind(c.expect.messageStart, 0), 0u) << EndMessage(outcome);
        } else {
            Check(outcome, c.expect, c.name);
            ASSERT_EQ(outcome.failures.size(), 1u);
            // The failure goes by the full source path, unlike the entries, whose names are
            // relative to the base folder.
            EXPECT_EQ(outcome.failures[0].name, src + "/sub/locked.txt");
            EXPECT_NE(EndMessage(outcome).find(src + "/sub/locked.txt: "), std::string::npos);
            std::vector<std::string> files;
            // Names that end in a slash are folder entries, which the expected list leaves out.
            for (const std::string& n : names)
                if (n.back() != '/')
                    files.push_back(n);
            EXPECT_EQ(files, c.entries);
        }
    }
}

// kestrune-cli says once that the disk is full, not once per entry left, and counts what it did.
TEST_F(RunOutcomeTest, TerminalTellsAFullDiskOnceAndCountsSkippedEntries)
{
    const std::string archive =
        MakeZip("cli.zip", {{"small.txt", "small"}, {"big.bin", PseudoRandomBytes(3u << 20, 8)}, {"c.txt", "c"},
                            {"d.txt", "d"}, {"e.txt", "e"}});
    // The first extraction only puts the files in place, so that the second finds all five there
    // already and still exits with 0.
    ASSERT_TRUE(RunCli({"extract", archive, Path("once")}).Exited(0));
    const CommandResult again = RunCli({"extract", archive, Path("once")});
    EXPECT_TRUE(again.Exited(0)) << again.Describe();
    EXPECT_NE(again.err.find("kestrune-cli: 0 extracted, 5 skipped: already there\n"), std::string::npos) << again.err;

    // Comes after the checks on existing files, so those still run where no disk can be mounted.
    if (!SmallDisk(Path("disk")))
        GTEST_SKIP() << "cannot mount a small disk";
    const CommandResult full = RunCli({"extract", archive, Path("disk/out")});
    EXPECT_TRUE(full.Exited(1)) << full.Describe();
    size_t said = 0;
    // Each search starts one character past the last hit, so every occurrence is counted; one
    // message for each entry left would give more than 1.
    for (size_t at = full.err.find("Disk full"); at != std::string::npos; at = full.err.find("Disk full", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << full.err;
    EXPECT_NE(full.err.find("kestrune-cli: No Enough space\n"), std::string::npos) << full.err;
    // Only small.txt gets out. The four not extracted are big.bin, which hit the full disk, and
    // the three after it.
    EXPECT_NE(full.err.find("kestrune-cli: 1 extracted, 4 not extracted\n"), std::string::npos) << full.err;
}

} // namespace
