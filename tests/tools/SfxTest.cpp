// The self-extractor end to end: made by kestrune-cli, run in a temporary folder, its files compared.
#include "CliHarness.h"
#include "ScriptedSeam.h"
#include "SourceTree.h"
#include "TempTree.h"

#include "KestruneDoc.h"
#include "SfxBuilder.h"
#include "ZipException.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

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

TEST_F(SfxTest, StubThenArchiveUnchangedAndExecutable)
{
    CommandResult r = RunCli({"sfx", archive, sfx});
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
    const std::span<const uint8_t> stub = SfxStubBytes();
    const std::string bytes = ReadFile(sfx), zip = ReadFile(archive);
    ASSERT_GT(stub.size(), 0u);
    ASSERT_EQ(bytes.size(), stub.size() + zip.size());
    EXPECT_EQ(bytes.compare(0, stub.size(), reinterpret_cast<const char*>(stub.data()), stub.size()), 0);
    EXPECT_EQ(bytes.substr(stub.size()), zip);
    struct stat st {};
    ASSERT_EQ(::stat(sfx.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755 & ~CurrentUmask());
    if (HaveProgram("unzip")) {
        // unzip warns about the stub in front (exit 1) and then tests every entry.
        CommandResult t = RunCommand({"unzip", "-t", sfx});
        EXPECT_TRUE(t.Exited(0) || t.Exited(1)) << t.Describe();
        EXPECT_NE(t.out.find("No errors detected"), std::string::npos) << t.Describe();
    }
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

// Drives the self-extractor on a pseudo-terminal: answers each password question in turn once echo is off.
const char* const kPasswordOnTerminal = R"(
import os, pty, sys, termios, time
exe, cwd, passwords = sys.argv[1], sys.argv[2], sys.argv[3:]
pid, fd = pty.fork()
if pid == 0:
    os.chdir(cwd)
    os.execv(exe, [exe, 'dest'])
seen = b''
def read_some():
    global seen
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

// A wrong password fails the entry it was typed for, by name; the next entry asks again, and the right
// password extracts the rest.
TEST_F(SfxTest, WrongPasswordFailsOneEntryAndTheNextAsksAgain)
{
    const std::string locked = tmp / "locked.zip";
    CommandResult made = RunCli({"add", "--password-stdin", "--folder", src, locked}, "s3cret\n");
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    ASSERT_TRUE(RunCli({"sfx", locked, sfx}).Exited(0));

    CommandResult r = RunPython(kPasswordOnTerminal, {sfx, run, "wrong", "s3cret"});
    EXPECT_TRUE(r.Exited(1)) << r.Describe();
    const size_t failed = r.out.find(": Incorrect password set for the file being decrypted");
    ASSERT_NE(failed, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 failed"), std::string::npos) << r.out;
    // Every file but the one that met the wrong password is there and whole.
    const std::string diff = DiffSnapshots(SnapshotTree(src), SnapshotTree(run + "/dest"));
    EXPECT_EQ(std::count(diff.begin(), diff.end(), '\n'), 1) << diff;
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

TEST_F(SfxTest, DocumentClosesWritesAndReopensEvenOntoItsOwnFile)
{
    ScriptedSeam seam;
    CKestruneDoc doc(seam);
    ASSERT_TRUE(doc.OpenArchive(archive));
    const uint32_t entries = doc.Engine().GetEntryCount();
    const std::string before = ReadFile(archive);

    ASSERT_TRUE(CreateSfx(doc, archive));
    EXPECT_EQ(doc.ArchivePath(), archive);
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Engine().GetEntryCount(), entries);
    EXPECT_EQ(ReadFile(archive).substr(SfxStubBytes().size()), before);

    // A failure raises the file error and the archive is open again, as before the command.
    EXPECT_THROW(CreateSfx(doc, tmp / "no/such/kit"), CFileException);
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Engine().GetEntryCount(), entries);
    EXPECT_TRUE(seam.messages.empty());
}

} // namespace
