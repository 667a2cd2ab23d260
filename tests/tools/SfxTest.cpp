// The self-extractor end to end: made by kestrune-cli, read by the peers, run in a temporary folder, its files
// compared.
#include "CliHarness.h"
#include "ScriptedSeam.h"
#include "SourceTree.h"
#include "TempTree.h"
#include "ZipBytes.h"

#include "KestruneDoc.h"
#include "SfxBuilder.h"
#include "ZipException.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

mode_t CurrentUmask()
{
    mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

class SfxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSourceTree(src);
        CommandResult r = RunCli({"add", "--folder", src, archive});
        ASSERT_TRUE(r.Exited(0)) << r.Describe();
        fs::create_directories(run);
    }
    TempDir tmp;
    const std::string src = tmp / "src", archive = tmp / "a.zip", sfx = tmp / "kit.run", run = tmp / "run";
};

TEST_F(SfxTest, StubThenTheArchiveWithItsEntriesKeptAndExecutable)
{
    CommandResult r = RunCli({"sfx", archive, sfx});
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
    const std::span<const uint8_t> stub = SfxStubBytes();
    const std::string bytes = ReadFile(sfx), zip = ReadFile(archive);
    ASSERT_GT(stub.size(), 0u);
    ASSERT_EQ(bytes.size(), stub.size() + zip.size());
    EXPECT_EQ(bytes.compare(0, stub.size(), reinterpret_cast<const char*>(stub.data()), stub.size()), 0);
    // Only the directory and the end records change: the entries in front of them are the archive's bytes.
    CommandResult start = RunPython("import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).start_dir)", {archive});
    ASSERT_TRUE(start.Exited(0)) << start.Describe();
    const size_t directory = std::stoul(start.out);
    ASSERT_GT(directory, 0u);
    EXPECT_EQ(bytes.compare(stub.size(), directory, zip, 0, directory), 0);
    EXPECT_NE(bytes.substr(stub.size()), zip) << "the offsets were not moved";
    struct stat st {};
    ASSERT_EQ(::stat(sfx.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755 & ~CurrentUmask());
}

// Archives of the source tree in the shapes a self-extractor must keep readable. argv: shape, tree, output.
const char* const kMakeShape = R"(
import io, os, sys, zipfile
shape, src, out = sys.argv[1:4]
junk = b'#!/bin/sh\nexit 1\n' + bytes(1000)

def fill(z):
    if shape == 'comment':
        z.comment = b'the archive comment'
    if shape == 'empty':
        return
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        for name in dirs + sorted(files):
            path = os.path.join(folder, name)
            arcname = os.path.relpath(path, src)
            if os.path.isdir(path):
                z.write(path, arcname)
                continue
            info = zipfile.ZipInfo.from_file(path, arcname)
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, 'rb') as f, z.open(info, 'w', force_zip64=shape == 'zip64') as entry:
                entry.write(f.read())
    if shape == 'zip64':
        zipfile.ZIP64_LIMIT = 0  # offsets and end records in their ZIP64 form too

class Unseekable(io.RawIOBase):  # every entry gets a data descriptor
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)

if shape == 'relative_prefix':  # data in front that the offsets do not count
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, 'w') as z: fill(z)
    open(out, 'wb').write(junk + buf.getvalue())
elif shape == 'absolute_prefix':  # data in front that the offsets count
    open(out, 'wb').write(junk)
    with zipfile.ZipFile(out, 'a') as z: fill(z)
elif shape == 'streamed':
    with open(out, 'wb') as f, zipfile.ZipFile(Unseekable(f), 'w') as z: fill(z)
else:
    with zipfile.ZipFile(out, 'w') as z: fill(z)
)";

// Tests the archive read from the file and prints its names, sorted. argv: self-extractor, archive it was made of.
const char* const kPythonTest = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as sfx, zipfile.ZipFile(sys.argv[2]) as source:
    bad = sfx.testzip()
    if bad:
        sys.exit('bad entry: ' + bad)
    if sorted(sfx.namelist()) != sorted(source.namelist()):
        sys.exit('names differ: %r' % sfx.namelist())
    print('\n'.join(sorted(sfx.namelist())))
)";

std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// "kestrune": the fixture's archive; "sfx_of_sfx": a self-extractor made of it, made into one again; the
// others are made by kMakeShape.
class SfxShapeTest : public SfxTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SfxShapeTest, PeersReadItWithoutWarningAndTheStubExtractsIt)
{
    const std::string shape = GetParam();
    std::string input = archive;
    if (shape == "sfx_of_sfx") {
        input = tmp / "inner.run";
        ASSERT_TRUE(RunCli({"sfx", archive, input}).Exited(0));
    } else if (shape != "kestrune") {
        input = tmp / (shape + ".zip");
        CommandResult made = RunPython(kMakeShape, {shape, src, input});
        ASSERT_TRUE(made.Exited(0)) << made.Describe();
    }
    CommandResult r = RunCli({"sfx", input, sfx});
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
    const bool empty = shape == "empty";

    CommandResult py = RunPython(kPythonTest, {sfx, input});
    ASSERT_TRUE(py.Exited(0)) << py.Describe();
    const std::vector<std::string> names = SortedLines(py.out);
    EXPECT_EQ(names.empty(), empty) << py.out;

    if (HaveProgram("unzip")) {
        CommandResult t = RunCommand({"unzip", "-t", sfx});
        if (empty) {
            // unzip calls any empty archive a warning; it must still find this one.
            EXPECT_NE(t.out.find("zipfile is empty"), std::string::npos) << t.Describe();
        } else {
            EXPECT_TRUE(t.Exited(0)) << t.Describe();
            EXPECT_NE(t.out.find("No errors detected"), std::string::npos) << t.Describe();
            EXPECT_EQ((t.out + t.err).find("extra bytes"), std::string::npos) << t.Describe();
        }
    }
    // 7-Zip gives up on an archive with more than some 8 MiB in front of it, which a sanitizer-built
    // stub (over 20 MiB) is; the release stub (under 3 MiB) it reads.
    const bool stubFor7Zip = SfxStubBytes().size() < (4u << 20);
    for (const char* sevenZip : {"7zz", "7z"}) {
        if (!stubFor7Zip || !HaveProgram(sevenZip))
            continue;
        CommandResult t = RunCommand({sevenZip, "t", sfx});
        EXPECT_TRUE(t.Exited(0)) << t.Describe();
        EXPECT_NE(t.out.find("Everything is Ok"), std::string::npos) << t.Describe();
        EXPECT_EQ((t.out + t.err).find("WARNING"), std::string::npos) << t.Describe();
        break;
    }
    if (HaveProgram("bsdtar")) {
        CommandResult t = RunCommand({"bsdtar", "-tf", sfx});
        EXPECT_TRUE(t.Exited(0)) << t.Describe();
        EXPECT_EQ(SortedLines(t.out), names) << t.Describe();
    }

    CommandResult ran = RunCommand({sfx, "dest"}, "", run);
    EXPECT_TRUE(ran.Exited(0)) << ran.Describe();
    using Tree = std::map<std::string, std::string>;
    const Tree expected = empty ? Tree{} : SnapshotTree(src);
    EXPECT_EQ(DiffSnapshots(expected, SnapshotTree(run + "/dest")), "");
}

INSTANTIATE_TEST_SUITE_P(Shapes, SfxShapeTest,
                         ::testing::Values("kestrune", "comment", "zip64", "streamed", "empty", "relative_prefix",
                                           "absolute_prefix", "sfx_of_sfx"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(SfxProposedPathTest, BesideTheArchiveWithoutItsExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/data.zip", "/home/u/data"},
        {"/home/u/photos.2024.zip", "/home/u/photos.2024"}, // only the last extension goes
        {"/home/u/my archive.ZIP", "/home/u/my archive"},
        {"/home/u/plain", "/home/u/plain"},       // the same file: writing onto it is refused later
        {"/home/u/.hidden.zip", "/home/u/.hidden"},
        {"/home/u.v/data", "/home/u.v/data"},     // a dot in the folder is no extension
    };
    for (const auto& [archive, proposed] : cases)
        EXPECT_EQ(SfxProposedPath(archive), proposed) << archive;
}

TEST_F(SfxTest, ArchiveWithoutADirectoryIsRefusedAndNothingWritten)
{
    const std::string zip = ReadFile(archive), cut = tmp / "cut.zip";
    WriteFile(cut, zip.substr(0, zip.size() / 2));
    EXPECT_THROW(WriteSfx(SfxStubBytes(), cut, sfx), CZipException);
    CommandResult r = RunCli({"sfx", cut, sfx});
    EXPECT_FALSE(r.Exited(0)) << r.Describe();
    EXPECT_FALSE(fs::exists(sfx));
    for (const auto& item : fs::directory_iterator(tmp.Path()))
        EXPECT_EQ(item.path().filename().string().find(".kit.run."), std::string::npos) << "temporary left behind";
}

TEST_F(SfxTest, RunsIntoAFolderNamedAfterItselfOrWhereTheUserSays)
{
    ASSERT_TRUE(RunCli({"sfx", archive, sfx}).Exited(0));
    // Enter takes the default: "kit" in the current folder.
    CommandResult first = RunCommand({sfx}, "\n", run);
    ASSERT_TRUE(first.Exited(0)) << first.Describe();
    EXPECT_EQ(DiffSnapshots(SnapshotTree(src), SnapshotTree(run + "/kit")), "");

    CommandResult second = RunCommand({sfx}, "there/deep\n", run);
    ASSERT_TRUE(second.Exited(0)) << second.Describe();
    EXPECT_EQ(DiffSnapshots(SnapshotTree(src), SnapshotTree(run + "/there/deep")), "");

    // Again into the same folder: existing files are kept unless --overwrite.
    WriteFile(run + "/kit/hello.txt", "changed");
    CommandResult kept = RunCommand({sfx, "kit"}, "", run);
    EXPECT_TRUE(kept.Exited(0)) << kept.Describe();
    EXPECT_NE(kept.err.find("hello.txt' exists, kept (use --overwrite"), std::string::npos) << kept.err;
    EXPECT_NE(kept.err.find(" extracted, 5 skipped: already there"), std::string::npos) << kept.err;
    EXPECT_EQ(ReadFile(run + "/kit/hello.txt"), "changed");
    CommandResult replaced = RunCommand({sfx, "--overwrite", "kit"}, "", run);
    EXPECT_TRUE(replaced.Exited(0)) << replaced.Describe();
    EXPECT_EQ(DiffSnapshots(SnapshotTree(src), SnapshotTree(run + "/kit")), "");
}

TEST_F(SfxTest, EntriesPointingOutsideStayInsideTheDestination)
{
    const std::string hostile = tmp / "hostile.zip";
    CommandResult made = RunPython(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.writestr('ok.txt', 'fine')\n"
        "    z.writestr('../escaped.txt', 'bad')\n",
        {hostile});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    ASSERT_TRUE(RunCli({"sfx", hostile, sfx}).Exited(0));
    CommandResult r = RunCommand({sfx}, "out\n", run);
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(ReadFile(run + "/out/ok.txt"), "fine");
    EXPECT_EQ(ReadFile(run + "/out/escaped.txt"), "bad") << "the climbing part is dropped";
    EXPECT_FALSE(fs::exists(run + "/escaped.txt"));
    EXPECT_FALSE(fs::exists(tmp / "escaped.txt"));
}

// Drives the self-extractor (or, with its arguments before "--", another program) on a pseudo-terminal:
// answers each password question in turn once echo is off. A program that stays silent for 20 s (waiting
// for an answer the script does not have, say) is killed, and the driver fails with what it read so far.
const char* const kPasswordOnTerminal = R"(
import os, pty, select, signal, sys, termios, time
exe, cwd, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
args, passwords = (rest[:rest.index('--')], rest[rest.index('--') + 1:]) if '--' in rest else (['dest'], rest)
pid, fd = pty.fork()
if pid == 0:
    os.chdir(cwd)
    os.execv(exe, [exe] + args)
seen = b''
SILENCE_LIMIT = 20
def read_some():
    global seen
    if not select.select([fd], [], [], SILENCE_LIMIT)[0]:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        sys.exit('nothing to read for %d s; read so far:\n%s' % (SILENCE_LIMIT, seen.decode(errors='replace')))
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        chunk = b''
    seen += chunk
    return chunk
for asked, password in enumerate(passwords, 1):
    while seen.count(b'Enter the password') < asked:
        if not read_some():
            sys.exit('no password question: ' + seen.decode(errors='replace'))
    deadline = time.monotonic() + 60
    while termios.tcgetattr(fd)[3] & termios.ECHO:
        if time.monotonic() > deadline:
            sys.exit('echo never turned off')
        time.sleep(0.01)
    os.write(fd, password.encode() + b'\n')
while read_some():
    pass
status = os.waitpid(pid, 0)[1]
sys.stdout.write(seen.decode(errors='replace'))
sys.exit(os.waitstatus_to_exitcode(status))
)";

TEST_F(SfxTest, PasswordIsAskedOnTheTerminalWithoutEcho)
{
    const std::string locked = tmp / "locked.zip";
    CommandResult made = RunCli({"add", "--password-stdin", "--folder", src, locked}, "s3cret\n");
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    ASSERT_TRUE(RunCli({"sfx", locked, sfx}).Exited(0));

    CommandResult r = RunPython(kPasswordOnTerminal, {sfx, run, "s3cret"});
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(r.out.find("s3cret"), std::string::npos) << "the password was echoed: " << r.out;
    EXPECT_EQ(DiffSnapshots(SnapshotTree(src), SnapshotTree(run + "/dest")), "");
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A wrong password is asked for again for the same entry, saying it was wrong; the right one then extracts
// that entry and every other.
TEST_F(SfxTest, WrongPasswordIsAskedForAgainForTheSameEntry)
{
    const std::string locked = tmp / "locked.zip";
    CommandResult made = RunCli({"add", "--password-stdin", "--folder", src, locked}, "s3cret\n");
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    ASSERT_TRUE(RunCli({"sfx", locked, sfx}).Exited(0));

    CommandResult r = RunPython(kPasswordOnTerminal, {sfx, run, "wrong", "s3cret"});
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(Count(r.out, "Enter the password"), 2u) << r.out;
    EXPECT_EQ(Count(r.out, "Wrong password. Enter the password"), 1u) << r.out;
    EXPECT_EQ(DiffSnapshots(SnapshotTree(src), SnapshotTree(run + "/dest")), "");
}

// The same wrong answer twice fails that entry, by name; the next entry asks again, and the right password
// extracts the rest.
TEST_F(SfxTest, TheSameWrongPasswordTwiceFailsOneEntryAndTheNextAsksAgain)
{
    const std::string locked = tmp / "locked.zip";
    CommandResult made = RunCli({"add", "--password-stdin", "--folder", src, locked}, "s3cret\n");
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    ASSERT_TRUE(RunCli({"sfx", locked, sfx}).Exited(0));

    CommandResult r = RunPython(kPasswordOnTerminal, {sfx, run, "wrong", "wrong", "s3cret"});
    EXPECT_TRUE(r.Exited(1)) << r.Describe();
    ASSERT_NE(r.out.find(": Incorrect password set for the file being decrypted"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 failed"), std::string::npos) << r.out;
    // Every file but the one that met the wrong password is there and whole.
    const std::string diff = DiffSnapshots(SnapshotTree(src), SnapshotTree(run + "/dest"));
    EXPECT_EQ(std::count(diff.begin(), diff.end(), '\n'), 1) << diff;
}

// Entries under two passwords: the first answer serves until an entry finds it wrong; that entry asks (it is
// not failed unasked) and the second answer extracts it. The self-extractor and kestrune-cli extract ask
// alike.
TEST_F(SfxTest, AnEntryOfAnotherPasswordAsksInsteadOfFailing)
{
    const std::string locked = tmp / "two.zip";
    WriteFile(tmp / "first/one.txt", "one");
    WriteFile(tmp / "second/two.txt", "two");
    ASSERT_TRUE(RunCli({"add", "--password-stdin", locked, tmp / "first/one.txt"}, "alpha\n").Exited(0));
    ASSERT_TRUE(RunCli({"add", "--password-stdin", locked, tmp / "second/two.txt"}, "beta\n").Exited(0));
    ASSERT_TRUE(RunCli({"sfx", locked, sfx}).Exited(0));

    CommandResult r = RunPython(kPasswordOnTerminal, {sfx, run, "alpha", "beta"});
    EXPECT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(Count(r.out, "Enter the password"), 2u) << r.out;
    EXPECT_NE(r.out.find("Wrong password. Enter the password for the file two.txt"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(run + "/dest/one.txt"), "one");
    EXPECT_EQ(ReadFile(run + "/dest/two.txt"), "two");

    CommandResult cli = RunPython(kPasswordOnTerminal,
                                  {KESTRUNE_CLI, run, "extract", locked, run + "/cli", "--", "alpha", "beta"});
    EXPECT_TRUE(cli.Exited(0)) << cli.Describe();
    EXPECT_NE(cli.out.find("Wrong password. Enter the password for the file two.txt"), std::string::npos) << cli.out;
    EXPECT_EQ(ReadFile(run + "/cli/one.txt"), "one");
    EXPECT_EQ(ReadFile(run + "/cli/two.txt"), "two");
}

// A damaged archive behind the stub (its end record states a wrong count): every entry found is extracted,
// then the damage is said in one line and the exit status is 1, as kestrune-cli extract does.
TEST_F(SfxTest, DamagedArchiveIsExtractedAndSaidToBeDamaged)
{
    ZipBytesArchive damaged;
    damaged.entries = {{"a.txt", "alpha"}, {"b.txt", "beta"}};
    damaged.statedCount = 6;
    const std::span<const uint8_t> stub = SfxStubBytes();
    WriteFile(sfx, std::string(reinterpret_cast<const char*>(stub.data()), stub.size()) + BuildZipBytes(damaged));
    ASSERT_EQ(::chmod(sfx.c_str(), 0755), 0);
    CommandResult r = RunCommand({sfx, run + "/out"});
    EXPECT_TRUE(r.Exited(1)) << r.Describe();
    EXPECT_NE(r.err.find("kestrune-sfx: The archive is damaged: the end record states 6 entries"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(run + "/out/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(run + "/out/b.txt"), "beta");
}

TEST_F(SfxTest, StubWithoutAnArchiveSaysSoAndExitsTwo)
{
    const std::span<const uint8_t> stub = SfxStubBytes();
    const std::string bare = tmp / "bare";
    WriteFile(bare, std::string(reinterpret_cast<const char*>(stub.data()), stub.size()));
    ::chmod(bare.c_str(), 0755);
    CommandResult r = RunCommand({bare}, "\n", run);
    EXPECT_TRUE(r.Exited(2)) << r.Describe();
    EXPECT_NE(r.err.find("no archive found"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(run));
}

TEST_F(SfxTest, FailedWriteLeavesNothingAndAnExistingOutputIsReplacedOnlyWhole)
{
    CommandResult missing = RunCli({"sfx", archive, tmp / "no/such/folder/kit"});
    EXPECT_TRUE(missing.Exited(2)) << missing.Describe();
    EXPECT_FALSE(fs::exists(tmp / "no"));

    WriteFile(sfx, "old");
    ASSERT_TRUE(RunCli({"sfx", archive, sfx}).Exited(0));
    EXPECT_EQ(fs::file_size(sfx), SfxStubBytes().size() + fs::file_size(archive));
    for (const auto& item : fs::directory_iterator(tmp.Path()))
        EXPECT_EQ(item.path().filename().string().find(".kit.run."), std::string::npos) << "temporary left behind";
}

TEST_F(SfxTest, DocumentReopensAfterWritingAndRefusesItsOwnFile)
{
    ScriptedSeam seam;
    CKestruneDoc doc(seam);
    ASSERT_TRUE(doc.OpenArchive(archive));
    const uint32_t entries = doc.Engine().GetEntryCount();
    const std::string before = ReadFile(archive);

    ASSERT_TRUE(CreateSfx(doc, sfx));
    EXPECT_EQ(doc.ArchivePath(), archive);
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Engine().GetEntryCount(), entries);
    EXPECT_EQ(ReadFile(sfx).size(), SfxStubBytes().size() + before.size());
    EXPECT_EQ(ReadFile(archive), before);

    // Onto the archive itself: refused before anything is closed or written.
    EXPECT_THROW(CreateSfx(doc, archive), CZipException);
    EXPECT_EQ(ReadFile(archive), before);
    ASSERT_NE(doc.Root(), nullptr);

    // A failure raises the file error and the archive is open again, as before the command.
    EXPECT_THROW(CreateSfx(doc, tmp / "no/such/kit"), CFileException);
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Engine().GetEntryCount(), entries);
    EXPECT_TRUE(seam.messages.empty());
}

} // namespace
