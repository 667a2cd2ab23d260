// The test and delete runs end to end, and the document refresh after a delete.
#include "CoreFixture.h"
#include "DocumentRefresh.h"
#include "KestruneDoc.h"
#include "OperationRun.h"
#include "RunSummary.h"
#include "ScriptedObserver.h"
#include "ScriptedSeam.h"

namespace {

// Drives test and delete runs over small archives and checks both what a run reports and what the
// document shows afterwards. Each case opens an archive in the document, Run hands that document's
// engine to ExecuteRun, and the observer records the lines the run emits. Indexes taken from the
// folder tree have to be collected before the delete, because the entries are numbered anew
// afterwards. The tree and the names are read again only after ReopenArchive or RebuildFolderTree.
// One document, observer and cancel event serve a whole case, and gtest builds a fresh fixture for
// the next.
class TestDeleteRunTest : public CoreTest {
protected:
    ScriptedSeam seam;
    // Built from seam, so seam has to stay declared above it: members are constructed in
    // declaration order and destroyed in reverse.
    CKestruneDoc doc{seam};
    ScriptedObserver observer;
    CancelEvent cancel;

    // Only 't' gives a test run, which ignores indexes; any other letter deletes the entries at
    // indexes.
    RunOutcome Run(char kind, std::vector<uint32_t> indexes = {})
    {
        if (kind == 't')
            return ExecuteRun(TestRequest{.engine = &doc.EngineToChange()}, observer, cancel);
        return ExecuteRun(DeleteRequest{.engine = &doc.EngineToChange(), .indexes = std::move(indexes)}, observer, cancel);
    }

    std::vector<std::string> EntryNames()
    {
        std::vector<std::string> names;
        EntryInfo info;
        // An entry whose info cannot be read is left out, so the result may be shorter than the
        // entry count.
        for (uint32_t i = 0; i < doc.Engine().GetEntryCount(); ++i)
            if (doc.Engine().GetEntryInfo(i, info))
                names.push_back(info.fileName);
        return names;
    }
};

TEST_F(TestDeleteRunTest, TestRecordsACorruptEntryAndGoesOn)
{
    const std::string zip =
        MakeZip("bad.zip", {{"dir/", ""}, {"dir/a.txt", "aaaa"}, {"b.txt", "BBBBBBBBBB"}, {"c.txt", "cccc"}});
    std::string bytes = ReadFile(zip);
    // The capital letters keep the search off the name "b.txt": the first match is the content
    // itself.
    const size_t at = bytes.find("BBBBBBBBBB");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 9] = 'C'; // stored data no longer matches its CRC
    WriteFile(zip, bytes);

    ASSERT_TRUE(doc.OpenArchive(zip));
    const RunOutcome outcome = Run('t');
    EXPECT_FALSE(outcome.Clean());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].name, "b.txt");
    EXPECT_EQ(outcome.failures[0].message, "Crc mismatched");
    // The folder entry is passed over; every file is checked.
    EXPECT_EQ(observer.ActionLines(), (std::vector<std::string>{"Checking 'a.txt'", "Checking 'b.txt'", "Checking 'c.txt'"}));
    // Folder entries alone give no status (see TestOfFoldersOnlyOrNothingIsClean), so this line
    // comes with a.txt, the first file inside dir/.
    EXPECT_EQ(observer.statuses[0].second, "Directory 'dir/'");
}

// An archive whose end record states a wrong count: every entry found tests good, yet the run carries the
// damage, and its end message names it instead of calling the run a success.
TEST_F(TestDeleteRunTest, TestOfADamagedArchiveTestsWhatItFindsAndIsNoSuccess)
{
    const std::string zip = MakeZip("count.zip", {{"a.txt", "aaaa"}, {"b.txt", "bbbb"}});
    std::string bytes = ReadFile(zip);
    const size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(end, std::string::npos);
    // Offsets 8 and 10 of the end record are the low bytes of its two 16-bit entry counts. Their
    // high bytes are zero for two entries, so both counts now read 9.
    bytes[end + 8] = bytes[end + 10] = 9;
    WriteFile(zip, bytes);

    ASSERT_TRUE(doc.OpenArchive(zip));
    ASSERT_EQ(doc.OpenNotices().size(), 1u);
    const RunOutcome outcome = Run('t');
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.counts.done, 2u);
    ASSERT_FALSE(outcome.warnings.empty());
    const std::string message = EndMessage(outcome);
    EXPECT_EQ(message.find("Successful"), std::string::npos) << message;
    EXPECT_NE(message.find("2 tested\nThe archive is damaged: the end record states 9 entries"), std::string::npos)
        << message;
    // The notice given on opening and the warnings carried by the run have to produce the same
    // text.
    EXPECT_EQ(doc.OpenNotices().front(), CZipEngine::DamageLine(outcome.warnings));

    // A sound archive: no notice, no warnings, the plain success.
    ASSERT_TRUE(doc.OpenArchive(MakeZip("sound.zip", {{"a.txt", "aaaa"}})));
    EXPECT_TRUE(doc.OpenNotices().empty());
    const RunOutcome sound = Run('t');
    EXPECT_TRUE(sound.warnings.empty());
    EXPECT_EQ(EndMessage(sound), "Operation done Successful,No errors");
}

TEST_F(TestDeleteRunTest, TestRecordsDataLeftOverAfterTheStream)
{
    ASSERT_TRUE(doc.OpenArchive(MakeZip("left.zip", {{"over.txt", "some text", true, "JUNK"}, {"ok", "ok", true}})));
    const RunOutcome outcome = Run('t');
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].name, "over.txt");
    EXPECT_EQ(observer.statuses.size(), 2u);
}

TEST_F(TestDeleteRunTest, TestOfFoldersOnlyOrNothingIsClean)
{
    for (const auto& entries : {std::vector<ZipSpec>{}, std::vector<ZipSpec>{{"a/", ""}, {"a/b/", ""}}}) {
        // A new observer for each pass, or the starts of the first run would still be counted in
        // the second.
        observer = ScriptedObserver();
        ASSERT_TRUE(doc.OpenArchive(MakeZip("f.zip", entries)));
        EXPECT_TRUE(Run('t').Clean());
        EXPECT_EQ(observer.starts, std::vector<int>{100});
        EXPECT_TRUE(observer.statuses.empty());
        // The next pass writes f.zip again under the same name, so the document lets go of it
        // first.
        doc.CloseArchive();
    }
}

TEST_F(TestDeleteRunTest, DeleteFromTheListThenReopen)
{
    ASSERT_TRUE(doc.OpenArchive(MakeZip("d.zip", {{"keep/x", "1"}, {"gone/y", "2"}, {"gone/", ""}, {"z", "3"}})));
    std::vector<uint32_t> indexes;
    doc.CollectFolderIndexes(indexes, doc.Root()->Children()[1].get()); // "gone" with everything in it
    // The entries are keep/x 0, gone/y 1, gone/ 2 and z 3. The folder's own entry comes before the
    // file in it, hence 2 and then 1.
    EXPECT_EQ(indexes, (std::vector<uint32_t>{2, 1}));
    EXPECT_TRUE(Run('d', indexes).Clean());
    ASSERT_TRUE(ReopenArchive(doc));
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"keep/x", "z"}));
    EXPECT_EQ(doc.Root()->Children().size(), 1u);
}

TEST_F(TestDeleteRunTest, DeleteFromTheTreeRebuildsInPlace)
{
    ASSERT_TRUE(doc.OpenArchive(MakeZip("d.zip", {{"a/1", "1"}, {"a/2", "2"}})));
    std::vector<uint32_t> indexes;
    doc.CollectFolderIndexes(indexes, doc.Root());
    EXPECT_TRUE(Run('d', indexes).Clean());
    RebuildFolderTree(doc);
    // The folder "a" no longer exists, so the current folder has to be the root of the new tree.
    EXPECT_EQ(doc.CurrentFolder(), doc.Root());
    EXPECT_TRUE(doc.Root()->Children().empty());
    EXPECT_TRUE(doc.Root()->Files().Empty());
    EXPECT_EQ(doc.Engine().GetEntryCount(), 0u);
}

TEST_F(TestDeleteRunTest, CancelBeforeTheDeleteRemovesNothing)
{
    ASSERT_TRUE(doc.OpenArchive(MakeZip("d.zip", {{"a", "1"}, {"b", "2"}})));
    cancel.Signal();
    cancel.Signal(); // twice before the poll: one poll consumes it
    EXPECT_TRUE(Run('d', {0}).cancelled);
    // The run's own poll used up the signal, so a later run with the same event would not start
    // out cancelled.
    EXPECT_FALSE(cancel.Poll());
    ASSERT_TRUE(ReopenArchive(doc));
    EXPECT_EQ(EntryNames(), (std::vector<std::string>{"a", "b"}));
}

} // namespace
