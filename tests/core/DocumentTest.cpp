// The archive document: New, Open and its open policy, the folder tree of real archives, and view hints.
#include "CoreFixture.h"
#include "KestruneDoc.h"
#include "OtherFormats.h"
#include "ScriptedSeam.h"
#include "TempTree.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A view that records the hints it receives.
class RecordingView : public CDocView {
public:
    std::vector<int> hints;
    void OnUpdate(CDocView*, int hint, const void*) override { hints.push_back(hint); }
};

class DocumentTest : public CoreTest {
protected:
    ScriptedSeam seam;
    CKestruneDoc doc{seam};
    RecordingView view;
    std::string m_immutable; // a file made immutable, released after the test

    void SetUp() override
    {
        CoreTest::SetUp();
        doc.AddView(&view);
    }
    void TearDown() override
    {
        doc.CloseArchive();
        if (!m_immutable.empty())
            Shell("chattr -i '" + m_immutable + "'");
        CoreTest::TearDown();
    }
};

TEST_F(DocumentTest, OpensAnArchiveAndBuildsItsTree)
{
    const std::string zip = MakeZip("t.zip", {{"Docs/a.txt", "1"}, {"DOCS/b.txt", "2"}, {"A/B/", ""},
                                              {"x/same", "old"}, {"x/same", "new"}, {"top.txt", "3"}});
    ASSERT_TRUE(doc.OnOpenDocument(zip));
    EXPECT_TRUE(seam.messages.empty());
    EXPECT_EQ(view.hints, std::vector<int>{hintArchiveChanged});
    EXPECT_EQ(doc.ArchivePath(), zip);
    EXPECT_EQ(doc.CurrentFolder(), doc.Root());

    const CFolderNode* root = doc.Root();
    ASSERT_EQ(root->Children().size(), 3u);
    EXPECT_EQ(root->Children()[0]->Name(), "Docs");
    EXPECT_EQ(root->Children()[0]->Files().Count(), 2u);
    const CFolderNode* a = root->Children()[1].get();
    EXPECT_EQ(a->EntryIndex(), -1);
    EXPECT_EQ(a->Children()[0]->EntryIndex(), 2);
    // A name held twice hides neither copy: the later one is listed numbered.
    EXPECT_EQ(root->Children()[2]->Files().Find("same")->index, 3);
    EXPECT_EQ(root->Children()[2]->Files().Find("same (2)")->index, 4);
    EXPECT_EQ(root->Files().Find("top.txt")->index, 5);

    std::vector<uint32_t> all;
    doc.CollectFolderIndexes(all, root);
    EXPECT_EQ(all.size(), 6u);
}

TEST_F(DocumentTest, BackslashesSeparateOnlyInNamesFromNonUnixHosts)
{
    ZipSpec dos{"Docs\\a.txt", "1"};
    dos.host = 0;
    ASSERT_TRUE(doc.OpenArchive(MakeZip("hosts.zip", {dos, {"docs/b.txt", "2"}, {"odd\\name", "3"}})));
    const CFolderNode* root = doc.Root();
    ASSERT_EQ(root->Children().size(), 1u);
    EXPECT_EQ(root->Children()[0]->Name(), "Docs");
    EXPECT_EQ(root->Children()[0]->Files().Count(), 2u);
    EXPECT_NE(root->Files().Find("odd\\name"), nullptr); // an ordinary character on a Unix host
}

TEST_F(DocumentTest, ZeroEntryArchiveGivesABareRoot)
{
    ASSERT_TRUE(doc.OpenArchive(MakeZip("empty.zip", {})));
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_TRUE(doc.Root()->Children().empty());
    EXPECT_TRUE(doc.Root()->Files().Empty());
}

TEST_F(DocumentTest, GarbageFailsWithTheOpenMessage)
{
    const std::string path = Path("garbage.zip");
    WriteFile(path, std::string(3000, 'x'));
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(seam.messages.size(), 1u);
    // The heading, then the file and why it failed.
    EXPECT_EQ(seam.messages[0].text,
              "CANN'T OPEN FILE\n\n" + path + "\n" + CZipException::ErrorText(CZipException::cdirNotFound));
    EXPECT_EQ(seam.messages[0].caption, "FAILED");
    EXPECT_EQ(seam.messages[0].icon, CUserSeam::iconStop);
    EXPECT_EQ(doc.Root(), nullptr);
    EXPECT_EQ(doc.ArchivePath(), path); // kept after a failed open
    EXPECT_EQ(doc.Engine().m_openFlag, 0);
}

// The reason of a failed open is kept for a caller that prints it; the box stays unless turned off, and a
// good open forgets the reason.
TEST_F(DocumentTest, KeepsWhyAnOpenFailed)
{
    const std::string garbage = Path("garbage.zip");
    WriteFile(garbage, std::string(3000, 'x'));
    const std::string good = MakeZip("ok.zip", {{"a", "1"}});
    for (const bool box : {true, false}) {
        seam.messages.clear();
        doc.SetOpenFailureBox(box);
        EXPECT_FALSE(doc.OpenArchive(garbage));
        EXPECT_EQ(doc.OpenFailure(), CZipException::ErrorText(CZipException::cdirNotFound));
        ASSERT_EQ(seam.messages.size(), box ? 1u : 0u);
        if (box) {
            EXPECT_EQ(seam.messages[0].text, "CANN'T OPEN FILE\n\n" + garbage + "\n" + doc.OpenFailure());
        }
        EXPECT_FALSE(doc.OpenArchive(Path("missing.zip")));
        EXPECT_EQ(doc.OpenFailure(), Path("missing.zip") + " was not found.");
        ASSERT_TRUE(doc.OpenArchive(good));
        EXPECT_EQ(doc.OpenFailure(), "");
    }
}

TEST_F(DocumentTest, UnreadablePathFailsWithTheFileErrorAndKeepsTheOpenArchive)
{
    const std::string zip = MakeZip("ok.zip", {{"a", "1"}});
    ASSERT_TRUE(doc.OnOpenDocument(zip));
    for (const std::string& bad : {Path("missing.zip"), m_dir.string()}) {
        seam.messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(bad)) << bad;
        ASSERT_EQ(seam.messages.size(), 1u) << bad;
        EXPECT_NE(seam.messages[0].text, "CANN'T OPEN FILE");
        EXPECT_NE(seam.messages[0].text.find(bad), std::string::npos) << seam.messages[0].text;
        EXPECT_NE(doc.Root(), nullptr); // the check fails before anything is closed
    }
}

// A FIFO under an archive's name (the window's Open on one) fails at once instead of waiting for a writer.
TEST_F(DocumentTest, AFifoFailsToOpenWithoutWaiting)
{
    const std::string fifo = Path("pipe.zip");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(30); // a wait ends the test run rather than hanging it
    EXPECT_FALSE(doc.OnOpenDocument(fifo));
    std::string reason;
    EXPECT_FALSE(CKestruneDoc::ReadsAsArchive(fifo, reason));
    ::alarm(0);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_NE(seam.messages[0].text.find("not a regular file"), std::string::npos) << seam.messages[0].text;
}

TEST_F(DocumentTest, ReadOnlyArchiveOpensReadOnly)
{
    const std::string zip = MakeZip("ro.zip", {{"a", "1"}});
    // Permissions do not deny root; the immutable attribute does.
    if (::geteuid() == 0) {
        if (Shell("chattr +i '" + zip + "' 2>/dev/null") != 0)
            GTEST_SKIP() << "no way to deny writing as root here";
        m_immutable = zip;
    } else {
        ASSERT_EQ(::chmod(zip.c_str(), 0444), 0);
    }
    ASSERT_TRUE(doc.OnOpenDocument(zip));
    EXPECT_TRUE(seam.messages.empty());
    EXPECT_TRUE(doc.Engine().IsReadOnly());
    EXPECT_EQ(doc.Root()->Files().Count(), 1u);
    doc.CloseArchive();
}

TEST_F(DocumentTest, JarTurnsCrcChecksOffForThatArchiveOnly)
{
    ASSERT_TRUE(doc.OpenArchive(MakeZip("LIB.JAR", {{"a", "1"}})));
    EXPECT_TRUE(doc.Engine().GetIgnoreCrc());
    doc.CloseArchive();
    ASSERT_TRUE(doc.OpenArchive(MakeZip("plain.zip", {{"a", "1"}})));
    EXPECT_FALSE(doc.Engine().GetIgnoreCrc());
}

TEST_F(DocumentTest, FirstNewOnlyStartsThenNewAsksAndCreates)
{
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(seam.saveRequests.empty());
    EXPECT_EQ(doc.Root(), nullptr);

    const std::string path = Path("made.zip");
    WriteFile(path, "an old file in the way");
    seam.savePaths.push_back(path);
    ASSERT_TRUE(doc.OnNewDocument());
    ASSERT_EQ(seam.saveRequests.size(), 1u);
    EXPECT_EQ(seam.saveRequests[0].title, "Create New Archive...");
    EXPECT_EQ(seam.saveRequests[0].defaultExtension, "zip");
    EXPECT_EQ(seam.saveRequests[0].initialName, "archive1");
    EXPECT_EQ(seam.saveRequests[0].filter, "All Files (*.zip)|*.zip|");
    EXPECT_EQ(doc.PathName(), path);
    EXPECT_EQ(doc.ArchivePath(), path);
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Engine().GetEntryCount(), 0u);

    doc.CloseArchive();
    ASSERT_TRUE(doc.OpenArchive(path)); // the new file is a valid, empty archive
    EXPECT_TRUE(seam.messages.empty());
}

TEST_F(DocumentTest, NewCancelledClosesTheOpenArchive)
{
    doc.OnNewDocument(); // the first New after start-up
    ASSERT_TRUE(doc.OpenArchive(MakeZip("open.zip", {{"a", "1"}})));
    view.hints.clear();
    EXPECT_FALSE(doc.OnNewDocument());
    EXPECT_EQ(doc.Root(), nullptr);
    EXPECT_EQ(doc.CurrentFolder(), nullptr);
    EXPECT_TRUE(doc.Engine().IsClosed(true));
    EXPECT_EQ(view.hints, std::vector<int>{hintArchiveChanged}); // views drop the closed tree
}

TEST_F(DocumentTest, HintsGoToEveryViewButTheSender)
{
    RecordingView other;
    doc.AddView(&other);
    doc.UpdateAllViews(&view, hintExtract);
    EXPECT_TRUE(view.hints.empty());
    EXPECT_EQ(other.hints, std::vector<int>{hintExtract});
    doc.RemoveView(&other);
}

TEST_F(DocumentTest, DeleteArchiveFileReportsOnlyByItsResult)
{
    const std::string path = Path("gone.zip");
    WriteFile(path, "x");
    EXPECT_TRUE(doc.DeleteArchiveFile(path));
    EXPECT_FALSE(doc.DeleteArchiveFile(path));
    EXPECT_FALSE(doc.DeleteArchiveFile(""));
    EXPECT_TRUE(seam.messages.empty());
}

} // namespace

// A large compressed tar is read whole to be listed: the seam is told how far, its cancel stops the open
// without a failure box, and it is always told once the open ended.
class ProgressSeam : public ScriptedSeam {
public:
    std::vector<std::pair<uint64_t, uint64_t>> told;
    bool cancel = false;
    bool OpenProgress(const std::string&, uint64_t done, uint64_t total) override
    {
        told.push_back({done, total});
        return !cancel;
    }
};

TEST_F(DocumentTest, LongListingIsShownAndCanBeCancelled)
{
    UseOtherFormats();
    // Incompressible, so the compressed file is as large as the data: several progress steps.
    std::filesystem::create_directories(Path("big"));
    WriteFile(Path("big/data.bin"), PseudoRandomBytes(6 << 20, 5));
    ASSERT_EQ(std::system(("tar -C " + Path("big") + " -czf " + Path("big.tgz") + " data.bin").c_str()), 0);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "let run");
        ProgressSeam seam;
        seam.cancel = cancel;
        CKestruneDoc doc(seam);
        EXPECT_EQ(doc.OpenArchive(Path("big.tgz")), !cancel);
        ASSERT_GE(seam.told.size(), 2u);
        EXPECT_GT(seam.told.front().second, 0u);
        EXPECT_EQ(seam.told.back(), (std::pair<uint64_t, uint64_t>{0, 0})); // the end
        if (cancel) {
            EXPECT_EQ(seam.told.size(), 2u); // stopped at the first step
            EXPECT_TRUE(seam.messages.empty()); // the user's own cancel is no failure to report
            EXPECT_TRUE(doc.Engine().IsClosed());
        } else {
            EXPECT_EQ(doc.Engine().GetFormatName(), "tar (gzip)");
        }
    }
}
