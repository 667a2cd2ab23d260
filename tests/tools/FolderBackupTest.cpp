// Folder backup: full paths at level 9 into a new archive by an engine of its own, the document untouched.
#include "CliHarness.h"
#include "ScriptedObserver.h"
#include "ScriptedSeam.h"
#include "SourceTree.h"
#include "TempTree.h"

#include "FolderBackup.h"
#include "KestruneDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Entry name -> its bytes ("" for folders), read back with a fresh engine.
std::map<std::string, std::string> ArchiveContents(const std::string& path)
{
    std::map<std::string, std::string> out;
    CZipEngine engine;
    engine.Open(path, CZipEngine::zipOpenReadOnly);
    EntryInfo info;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        EXPECT_TRUE(engine.GetEntryInfo(i, info));
        std::vector<uint8_t> data;
        if (!info.isFolder) {
            EXPECT_TRUE(engine.ExtractEntryToMemory(i, data));
        }
        out[info.fileName] = std::string(data.begin(), data.end());
        EXPECT_FALSE(info.IsEncrypted()) << info.fileName;
        if (info.fileName.ends_with("/zeros.bin")) {
            EXPECT_EQ(info.method, 8) << "compressible data is deflated";
            EXPECT_LT(info.compressedSize, info.uncompressedSize / 10);
        }
    }
    engine.Close(CZipEngine::afterAbandon);
    return out;
}

// What a backup of root must hold: every file and folder beneath it under its full path without the
// leading '/', the folder itself included.
std::map<std::string, std::string> ExpectedContents(const std::string& root)
{
    std::map<std::string, std::string> out;
    const std::string base = root.substr(1);
    out[base + "/"] = "";
    for (const auto& [relative, bytes] : SnapshotTree(root))
        out[base + "/" + relative] = bytes;
    return out;
}

class FolderBackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSourceTree(src);
        ASSERT_TRUE(RunCli({"add", "--folder", src, open}).Exited(0));
    }
    TempDir tmp;
    const std::string src = fs::canonical(tmp.Path()).string() + "/src", open = tmp / "open.zip",
                      backup = tmp / "backup.zip";
    ScriptedSeam seam;
    ScriptedObserver observer;
    CancelEvent cancel;
};

TEST_F(FolderBackupTest, WholeTreeUnderFullPathsAndTheOpenArchiveUntouched)
{
    CKestruneDoc doc(seam);
    ASSERT_TRUE(doc.OpenArchive(open));
    const CFolderNode* root = doc.Root();
    const uint32_t entries = doc.Engine().GetEntryCount();
    WriteFile(backup, "an older file that the backup replaces");

    BackupOutcome outcome = RunFolderBackup(doc, src, backup, observer, cancel);
    ASSERT_TRUE(outcome.created);
    EXPECT_TRUE(outcome.run.Clean());
    EXPECT_EQ(ArchiveContents(backup), ExpectedContents(src));

    EXPECT_EQ(doc.Root(), root);
    EXPECT_EQ(doc.ArchivePath(), open);
    EXPECT_EQ(doc.Engine().GetEntryCount(), entries);
    EXPECT_TRUE(observer.passwordQuestions.empty());
    ASSERT_FALSE(observer.progress.empty());
    EXPECT_GE(*std::max_element(observer.progress.begin(), observer.progress.end()), 100) << "byte progress";
    EXPECT_TRUE(seam.messages.empty());
    doc.CloseArchive();
    EXPECT_EQ(doc.Root(), nullptr);
}

TEST_F(FolderBackupTest, ArchiveThatCannotBeCreatedStartsNoRun)
{
    CKestruneDoc doc(seam);
    BackupOutcome outcome = RunFolderBackup(doc, src, tmp / "missing/b.zip", observer, cancel);
    EXPECT_FALSE(outcome.created);
    EXPECT_TRUE(observer.starts.empty());
    ASSERT_EQ(seam.messages.size(), 1u);
    ASSERT_FALSE(doc.OpenFailure().empty());
    EXPECT_EQ(seam.messages[0].text,
              "CANN'T OPEN FILE\n\n" + (tmp / "missing/b.zip") + "\n" + doc.OpenFailure());
    EXPECT_EQ(seam.messages[0].caption, "FAILED");
}

TEST_F(FolderBackupTest, TheOpenArchiveItselfIsNeverTheTarget)
{
    CKestruneDoc doc(seam);
    ASSERT_TRUE(doc.OpenArchive(open));
    const std::string before = ReadFile(open);
    BackupOutcome outcome = RunFolderBackup(doc, src, open, observer, cancel);
    EXPECT_FALSE(outcome.created);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].text, "CANN'T OPEN FILE");
    EXPECT_EQ(ReadFile(open), before);
    EXPECT_NE(doc.Root(), nullptr);
}

TEST_F(FolderBackupTest, CancelledBackupIsClosedWithWhatItHolds)
{
    CKestruneDoc doc(seam);
    observer.cancel = &cancel;
    observer.cancelAfterStatuses = 2;
    BackupOutcome outcome = RunFolderBackup(doc, src, backup, observer, cancel);
    ASSERT_TRUE(outcome.created);
    EXPECT_TRUE(outcome.run.cancelled);
    const auto contents = ArchiveContents(backup);
    EXPECT_FALSE(contents.empty());
    EXPECT_LT(contents.size(), ExpectedContents(src).size());
}

TEST_F(FolderBackupTest, CliBackupListsEveryItemUnderItsFullPath)
{
    CommandResult r = RunCli({"backup", src, backup});
    ASSERT_TRUE(r.Exited(0)) << r.Describe();
    EXPECT_EQ(ArchiveContents(backup), ExpectedContents(src));
    EXPECT_TRUE(RunCli({"backup", tmp / "nothing-here", backup}).Exited(2));
}

} // namespace
