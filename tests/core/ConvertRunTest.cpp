// The convert run end to end: what the new ZIP archive holds (read by the peers), and that nothing is written
// unless every entry went in: a failed entry, a cancel, an output that is the archive read.
#include "CliHarness.h"
#include "CoreFixture.h"
#include "KestruneDoc.h"
#include "OperationRun.h"
#include "OtherFormats.h"
#include "RunSummary.h"
#include "ScriptedObserver.h"
#include "ScriptedSeam.h"
#include "ZipEngine.h"

#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs whole conversions and checks both the result and what is left on disk. A source archive is
// built in a fresh temporary folder and opened through the document, and the run works on that
// document's engine. The observer compares the output with its earlier bytes each time an entry
// ends, while the tests judge the returned outcome, the new archive and the names in the folder.
// The document stays open after a conversion, so tests that convert in a loop close it before the
// next round.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Watches, at the end of each entry, that the output is not there yet (or still as it was).
class OutputWatcher : public ScriptedObserver {
public:
    std::string output;
    // Empty stands for "no file", so a test that plants an earlier output must give it some
    // contents.
    std::string before; // the output's bytes before the run, "" when absent
    // Once set it stays set, since nothing here clears it between conversions.
    bool changedEarly = false;

    void OnItemEnd(const std::string& name, ItemEnd end, const std::string& reason) override
    {
        // With an error code, a failed lookup counts as "not there" instead of throwing out of the
        // callback.
        std::error_code ec;
        const bool there = fs::exists(output, ec);
        // The first half catches a file that appeared or vanished: with no earlier bytes, an
        // existing output gives true != false. The second half catches changed contents.
        if (there != !before.empty() || (there && ReadAll(output) != before))
            changedEarly = true;
        ScriptedObserver::OnItemEnd(name, end, reason);
    }
};

class ConvertRunTest : public CoreTest {
protected:
    // The document keeps using this seam, so it must be declared first: members are built in this
    // order and destroyed in reverse.
    ScriptedSeam seam;
    CKestruneDoc doc{seam};
    OutputWatcher observer;
    CancelEvent cancel;

    void SetUp() override
    {
        // The base makes the temporary folder that Path and the archive makers build on. The other
        // formats are turned on before any test opens its tar.
        CoreTest::SetUp();
        UseOtherFormats();
    }

    RunOutcome Convert(const std::string& source, const std::string& output, std::string password = {},
                       bool aes = false)
    {
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(doc.OpenArchive(source)) << doc.OpenFailure();
        // The snapshot has to be taken before the run starts, or the observer would have nothing
        // earlier to compare with.
        observer.output = output;
        observer.before = fs::exists(output) ? ReadFile(output) : std::string();
        return ExecuteRun(ConvertRequest{.engine = &doc.EngineToChange(),
                                         .output = output,
                                         .level = 6,
                                         .password = std::move(password),
                                         .encryptWithAes = aes},
                          observer, cancel, RunStart::atOnce);
    }

    // A tar made by Python's tarfile from a list of members given as Python code.
    std::string MakeTar(const std::string& name, const std::string& members)
    {
        const std::string path = Path(name);
        // The members text is spliced in just before the closing call, so each statement in it
        // must end with a newline. Unless told otherwise, add makes a regular file with mode 0644
        // and time 1600000000; other kinds get size 0 and no data. An existing tar of the same
        // name is overwritten.
        const CommandResult made = RunPython(
            "import io, sys, tarfile\n"
            "t = tarfile.open(sys.argv[1], 'w:gz', format=tarfile.GNU_FORMAT)\n"
            "def add(name, kind=tarfile.REGTYPE, data=b'', mode=0o644, mtime=1600000000, link=''):\n"
            "    i = tarfile.TarInfo(name); i.type = kind; i.mode = mode; i.mtime = mtime; i.linkname = link\n"
            "    i.size = len(data) if kind == tarfile.REGTYPE else 0\n"
            "    t.addfile(i, io.BytesIO(data) if kind == tarfile.REGTYPE else None)\n" +
                members + "t.close()\n",
            {path});
        EXPECT_TRUE(made.Exited(0)) << made.Describe();
        return path;
    }

    // The names in the temporary folder, to see that a run left nothing of its own there.
    std::set<std::string> FolderNames() const
    {
        std::set<std::string> names;
        // Lists only the top level, but names starting with a dot are included, so a hidden
        // working folder left by a run shows up.
        for (const auto& e : fs::directory_iterator(m_dir))
            names.insert(e.path().filename().string());
        return names;
    }
};

// The members cover a folder with contents and an empty one, a setuid file, a link inside and one
// pointing out, a hard link, and one name used twice.
TEST_F(ConvertRunTest, TarEntriesKeepNamesModesTimesLinksAndFoldersAsThePeersReadThem)
{
    const std::string tar = MakeTar("t.tar.gz",
                                    "add('top/', tarfile.DIRTYPE, mode=0o755, mtime=1500000000)\n"
                                    "add('top/empty/', tarfile.DIRTYPE, mode=0o700, mtime=1500000100)\n"
                                    "add('top/run.sh', data=b'echo hi', mode=0o4750, mtime=1500000200)\n"
                                    "add('top/link', tarfile.SYMTYPE, link='run.sh')\n"
                                    "add('top/out', tarfile.SYMTYPE, link='/etc/passwd')\n"
                                    "add('top/hard', tarfile.LNKTYPE, link='top/run.sh', mode=0o750, mtime=1500000200)\n"
                                    "add('top/dup.txt', data=b'first')\n"
                                    "add('top/dup.txt', data=b'second')\n");
    const std::string out = Path("t.zip");
    const RunOutcome outcome = Convert(tar, out);
    ASSERT_TRUE(outcome.AllDone()) << EndMessage(outcome);
    // Folders, links and the second copy of the repeated name each count as an entry, which makes
    // eight.
    EXPECT_EQ(outcome.counts.done, 8u);
    EXPECT_FALSE(observer.changedEarly) << "the output appeared before the last entry was in";
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"t.tar.gz", "t.zip"})) << "the run's own files stay behind";

    // The setuid bit is dropped as by any extraction; a link keeps its target even when it points out.
    const CommandResult read = RunPython(
        "import sys, time, zipfile, stat\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "expected = [('top/', 0o40755, b'', 1500000000), ('top/empty/', 0o40700, b'', 1500000100),\n"
        "            ('top/run.sh', 0o100750, b'echo hi', 1500000200), ('top/link', 0o120777, b'run.sh', None),\n"
        "            ('top/out', 0o120777, b'/etc/passwd', None), ('top/hard', 0o100750, b'echo hi', 1500000200),\n"
        "            ('top/dup.txt', 0o100644, b'first', 1600000000), ('top/dup (2).txt', 0o100644, b'second', 1600000000)]\n"
        "infos = z.infolist()\n"
        "assert [i.filename for i in infos] == [e[0] for e in expected], [i.filename for i in infos]\n"
        "for i, (name, mode, data, mtime) in zip(infos, expected):\n"
        "    got = i.external_attr >> 16\n"
        "    assert got == mode, (name, oct(got))\n"
        "    assert z.read(i) == data, (name, z.read(i))\n"
        "    if mtime is not None:\n"
        "        t = time.mktime(i.date_time + (0, 0, -1))\n"
        "        assert abs(t - mtime) <= 2, (name, i.date_time)\n"
        "print('ok')\n",
        {out});
    // The script prints ok only after every assertion held. The upper 16 bits of the external
    // attributes are the Unix mode, so 04750 in the tar must come back as 0100750. The hard link
    // becomes a file with its own data, and the second dup.txt is renamed "dup (2).txt". Times may
    // differ by two seconds, the step of a ZIP's DOS time; links' times are not compared.
    EXPECT_TRUE(read.Exited(0) && read.out == "ok\n") << read.Describe();
    // The outside tools are optional: where one is not installed, its check is skipped and the
    // test can still pass.
    if (HaveProgram("unzip")) {
        const CommandResult tested = RunCommand({"unzip", "-tq", out});
        EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
    }
    if (HaveProgram("7zz")) {
        const CommandResult tested = RunCommand({"7zz", "t", out});
        EXPECT_TRUE(tested.Exited(0)) << tested.Describe();
    }
}

// Entries the archive cannot give: each is named with its reason, and the output stays as it was (absent, or
// the file that was there), with nothing of the run's left beside it.
TEST_F(ConvertRunTest, AnEntryThatCannotBeReadWritesNothing)
{
    struct Case {
        const char* what;
        const char* members;
        const char* failing;
        // Empty means that only the failing name is checked, not the message.
        std::string reason;
    };
    const Case cases[] = {
        {"device node", "add('a.txt', data=b'a')\nadd('dev/null0', tarfile.CHRTYPE)\nadd('b.txt', data=b'b')\n",
         "dev/null0", CZipException::ErrorText(CZipException::specialNotCreated)},
        {"fifo", "add('a.txt', data=b'a')\nadd('pipe', tarfile.FIFOTYPE)\n", "pipe",
         CZipException::ErrorText(CZipException::specialNotCreated)},
        {"hard link to nothing before it", "add('a.txt', data=b'a')\nadd('h', tarfile.LNKTYPE, link='missing')\n",
         "h", ""},
    };
    for (const Case& c : cases) {
        for (bool outputThere : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (outputThere ? ", output there" : ", no output"));
            const std::string tar = MakeTar("bad.tar.gz", c.members);
            const std::string out = Path("bad.zip");
            // Clears what an earlier round planted, so the round without an output really starts
            // without one.
            fs::remove(out);
            if (outputThere)
                WriteFile(out, "what was there");
            // Taken after the tar and any earlier output are in place, so one comparison serves
            // both rounds.
            const auto namesBefore = FolderNames();
            const RunOutcome outcome = Convert(tar, out);
            // The next round rewrites the tar under the same name, so the document lets go of it
            // first.
            doc.CloseArchive();
            EXPECT_FALSE(outcome.Clean());
            // Fatal, because the lines below index the first failure.
            ASSERT_EQ(outcome.failures.size(), 1u) << EndMessage(outcome);
            EXPECT_EQ(outcome.failures[0].name, c.failing);
            if (!c.reason.empty())
                EXPECT_EQ(outcome.failures[0].message, c.reason);
            EXPECT_EQ(FolderNames(), namesBefore);
            if (outputThere)
                EXPECT_EQ(ReadFile(out), "what was there");
        }
    }
}

TEST_F(ConvertRunTest, CancelInTheMiddleWritesNothing)
{
    const std::string tar = MakeTar("c.tar.gz", "for k in range(6): add('f%d.txt' % k, data=b'x' * 1000)\n");
    const std::string out = Path("c.zip");
    // The observer is given the same event that the run watches, so it can cancel from inside a
    // callback.
    observer.cancel = &cancel;
    observer.cancelAfterStatuses = 6; // two lines an entry: during the third
    const RunOutcome outcome = Convert(tar, out);
    EXPECT_TRUE(outcome.cancelled);
    // Statuses 1 to 4 belong to the first two entries and the sixth to the third, so at least two
    // are done; whether the third still finishes is left open.
    EXPECT_GE(outcome.counts.done, 2u);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"c.tar.gz"}));
}

TEST_F(ConvertRunTest, TheArchiveReadIsNeverTheOutput)
{
    const std::string zip = MakeZip("s.zip", {{"a.txt", "alpha"}});
    const std::string bytes = ReadFile(zip);
    fs::create_symlink(zip, Path("via-link.zip"));
    // The second output is another path to the same file, so comparing the path text alone would
    // not stop the run.
    for (const std::string& output : {zip, Path("via-link.zip")}) {
        SCOPED_TRACE(output);
        const RunOutcome outcome = Convert(zip, output);
        doc.CloseArchive();
        ASSERT_TRUE(outcome.stopped.has_value());
        EXPECT_EQ(outcome.stopped->message, CZipException::ErrorText(CZipException::outputIsInput));
        // The archive's only entry is counted as left: the run stopped before doing it.
        EXPECT_EQ(outcome.counts.left, 1u);
        EXPECT_EQ(ReadFile(zip), bytes);
        EXPECT_EQ(FolderNames(), (std::set<std::string>{"s.zip", "via-link.zip"}));
    }
}

// A killed convert leaves its private folder beside the output; the next convert to that output removes it
// (also where a folder in it denies writing), and never one of a process that still runs.
TEST_F(ConvertRunTest, FoldersOfKilledConvertsGoWithTheNextOne)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, without running the test program's exit handlers or flushing
    // its copied buffers.
    if (child == 0)
        ::_exit(0);
    // Reaping the child matters: until then its process id still exists as a zombie and would not
    // stand for a finished process.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    // The name carries the output's file name and the id of the process that made the folder; the
    // three names differ in just these two parts.
    const std::string gone = ".k.zip.convert-" + std::to_string(child) + "-abcdef";
    const std::string alive = ".k.zip.convert-" + std::to_string(::getpid()) + "-abcdef";
    const std::string otherOutput = ".other.zip.convert-" + std::to_string(child) + "-abcdef";
    for (const std::string& folder : {gone, alive, otherOutput}) {
        WriteFile(Path(folder + "/files/sub/x.txt"), "x");
        // Without write permission on sub, an ordinary user cannot delete x.txt until the
        // permission is given back.
        fs::permissions(Path(folder + "/files/sub"), fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::string zip = MakeZip("s.zip", {{"a.txt", "alpha"}});
    const RunOutcome outcome = Convert(zip, Path("k.zip"));
    ASSERT_TRUE(outcome.AllDone()) << EndMessage(outcome);
    // Only the folder with both this output's name and a dead process id goes. One stays because
    // its process, this test, still runs, the other because it belongs to another output.
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"s.zip", "k.zip", alive, otherOutput}));
}

// A ZIP archive converts into a clean copy; with a password every entry of the copy is encrypted with it.
TEST_F(ConvertRunTest, AZipArchiveBecomesAnEncryptedCopy)
{
    // Mixes a folder, a deflated entry and a stored one, none of them encrypted in the source.
    const std::string zip = MakeZip("s.zip", {{"docs/", ""}, {"docs/a.txt", "alpha", true}, {"b.txt", "beta"}});
    for (bool aes : {false, true}) {
        SCOPED_TRACE(aes ? "AES" : "traditional");
        const std::string out = Path(aes ? "aes.zip" : "zc.zip");
        const RunOutcome outcome = Convert(zip, out, "secret", aes);
        doc.CloseArchive();
        ASSERT_TRUE(outcome.AllDone()) << EndMessage(outcome);
        // A separate engine reads the copy back from disk, so the check does not lean on the state
        // of the one that was converted.
        CZipEngine copy;
        copy.Open(out, CZipEngine::zipOpenReadOnly);
        ASSERT_EQ(copy.GetEntryCount(), 3u);
        const char* names[] = {"docs/", "docs/a.txt", "b.txt"};
        const char* data[] = {"", "alpha", "beta"};
        for (uint32_t i = 0; i < 3; ++i) {
            EntryInfo info;
            ASSERT_TRUE(copy.GetEntryInfo(i, info));
            EXPECT_EQ(info.fileName, names[i]);
            // A folder has no data to encrypt or extract, so only its name is checked.
            if (info.isFolder)
                continue;
            EXPECT_TRUE(info.IsEncrypted()) << info.fileName;
            std::vector<uint8_t> bytes;
            copy.SetPassword("secret");
            ASSERT_TRUE(copy.ExtractEntryToMemory(i, bytes));
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data[i]);
        }
        copy.Close(CZipEngine::afterAbandon);
    }
}

} // namespace
