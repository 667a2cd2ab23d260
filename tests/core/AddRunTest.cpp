// The add run end to end and the folder walk: stored names, order, links, passwords and failures.
#include "CoreFixture.h"
#include "DocumentRefresh.h"
#include "KestruneDoc.h"
#include "OperationRun.h"
#include "RunSummary.h"
#include "ScriptedObserver.h"
#include "ScriptedSeam.h"
#include "WalkFolder.h"

#include <algorithm>
#include <map>
#include <set>
#include <unistd.h>

namespace {

// Runs adds against zip files on disk and checks both what the observer was told and what the
// archive holds afterwards. The observer is scripted: it supplies the answers to password and
// replace questions and records statuses, progress and questions. SetUp opens an empty archive in
// the document, Add turns a short argument list into a request, and the tests reopen the archive
// before reading its entries, so they see what reached the file. The members keep their state
// throughout a test, so tests that loop over cases open a new archive and reset the observer for
// each one. The folder walk is also tested directly, without a run.
class AddRunTest : public CoreTest {
protected:
    ScriptedSeam seam;
    // The document is built from the seam, so the seam must stay declared above it: members are
    // constructed in order of declaration and destroyed in reverse.
    CKestruneDoc doc{seam};
    ScriptedObserver observer;
    CancelEvent cancel;

    void SetUp() override
    {
        CoreTest::SetUp();
        // A fatal failure here keeps GoogleTest from running the test body, so no test starts
        // without an open archive.
        ASSERT_TRUE(doc.OpenArchive(MakeZip("target.zip", {})));
    }

    // paths: the base folder first, then what to add.
    RunOutcome Add(std::vector<std::string> paths, int fullPath = 0, int askPassword = 0, CZipEngine* engine = nullptr)
    {
        // The first path is split off as the base folder: {"", x, y} adds x and y with no base
        // folder, and {src, src} adds src with names taken relative to src itself. Without an
        // engine argument the document's own archive is changed.
        const AddRequest request{.engine = engine ? engine : &doc.EngineToChange(),
                                 .paths = {paths.begin() + 1, paths.end()},
                                 .baseFolder = paths.at(0),
                                 .storeFullPaths = fullPath != 0,
                                 .level = 6,
                                 .askPasswordPerItem = askPassword != 0};
        return ExecuteRun(request, observer, cancel);
    }

    // The map is keyed by stored name, in which folders end with a slash. Two entries of the same
    // name would fall together here, so a test that must notice duplicates has to go through the
    // indexes itself.
    std::map<std::string, EntryInfo> Entries(CZipEngine& engine)
    {
        std::map<std::string, EntryInfo> out;
        EntryInfo info;
        for (uint32_t i = 0; i < engine.GetEntryCount(); ++i)
            if (engine.GetEntryInfo(i, info))
                out[info.fileName] = info;
        return out;
    }

    // src/a.txt, src/sub/b.txt, src/empty/ , src/sub/deep/ (empty)
    std::string MakeSource()
    {
        WriteFile(Path("src/a.txt"), "alpha");
        WriteFile(Path("src/sub/b.txt"), "beta");
        fs::create_directories(Path("src/empty"));
        fs::create_directories(Path("src/sub/deep"));
        return Path("src");
    }
};

TEST_F(AddRunTest, FilesModeStoresBareNamesAndDropsVanishedPaths)
{
    WriteFile(Path("in/one.txt"), "1");
    WriteFile(Path("in/two.txt"), "22");
    // vanished.txt is never created, yet the run must be Clean and give just two statuses: a path
    // that is gone is passed over without counting as a failure.
    const RunOutcome outcome = Add({"", Path("in/one.txt"), Path("in/vanished.txt"), Path("in/two.txt")});
    EXPECT_TRUE(outcome.Clean());
    // The run starts progress once, with 100, which is also the last value reported below.
    EXPECT_EQ(observer.starts, std::vector<int>{100});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Adding 'one.txt'", "Directory '" + Path("in/") + "'"},
        {"Adding 'two.txt'", "Directory '" + Path("in/") + "'"}};
    EXPECT_EQ(observer.statuses, expected);
    ASSERT_TRUE(ReopenArchive(doc));
    const auto entries = Entries(doc.EngineToChange());
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries.count("one.txt") && entries.count("two.txt"));
    ASSERT_FALSE(observer.progress.empty());
    EXPECT_EQ(observer.progress.back(), 100);
}

TEST_F(AddRunTest, FolderModeStoresNamesBelowTheFolderAndEmptyFoldersAsEntries)
{
    const std::string src = MakeSource();
    const RunOutcome outcome = Add({src, src});
    EXPECT_TRUE(outcome.Clean()) << (outcome.failures.empty() ? "" : outcome.failures[0].name + ": " + outcome.failures[0].message);
    // The chosen folder's own item comes first.
    ASSERT_FALSE(observer.statuses.empty());
    // The chosen folder is announced by its name and its parent, although the entry names checked
    // below leave it out.
    EXPECT_EQ(observer.statuses[0].first, "Adding 'src'");
    EXPECT_EQ(observer.statuses[0].second, "Directory '" + m_dir.string() + "/'");

    ASSERT_TRUE(ReopenArchive(doc));
    const auto entries = Entries(doc.EngineToChange());
    // "sub/" is expected as an entry of its own even though it is not empty.
    for (const char* name : {"a.txt", "sub/", "sub/b.txt", "empty/", "sub/deep/"})
        EXPECT_TRUE(entries.count(name)) << name;
    EXPECT_TRUE(entries.at("empty/").isFolder);
    EXPECT_TRUE(entries.at("sub/deep/").isFolder);
    for (const auto& [name, info] : entries)
        EXPECT_EQ(name.find("src"), std::string::npos) << name; // the folder's own name is not stored
}

TEST_F(AddRunTest, WalkListsFilesFirstThenEachFolderFollowedByItsWalk)
{
    const std::string src = MakeSource();
    WriteFile(Path("src/z.txt"), "z");
    ASSERT_EQ(::symlink("..", Path("src/sub/loop").c_str()), 0); // a link back up: never followed

    std::vector<AddItem> items;
    std::vector<RunFailure> failures;
    // The doubled slash at the end must not reach the item paths. The substr below cuts the folder
    // and exactly one slash, so "src/a.txt" becomes "a.txt", while a slash too many would stay at
    // the front and match nothing.
    WalkFolder(src + "//", items, &failures);
    EXPECT_TRUE(failures.empty());

    std::vector<std::string> paths;
    for (const AddItem& item : items)
        paths.push_back(item.path.substr(src.size() + 1) + (item.isFolder ? "/" : ""));
    // The seven are a.txt, z.txt, sub/, sub/b.txt, sub/loop, sub/deep/ and empty/; the walked
    // folder itself is not among them.
    ASSERT_EQ(paths.size(), 7u);
    // For a path that is not in the list this gives the list's size, 7.
    const auto at = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
    // Files of src first, in either listing order.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.begin() + 2), (std::set<std::string>{"a.txt", "z.txt"}));
    // Each folder's item is followed at once by its own walk: files, then its sub-folders.
    EXPECT_EQ(std::set<std::string>(paths.begin() + at("sub/") + 1, paths.begin() + at("sub/") + 3),
              (std::set<std::string>{"sub/b.txt", "sub/loop"}));
    // The two files of sub take places 1 and 2 after it, so its only sub-folder comes third.
    EXPECT_EQ(at("sub/deep/"), at("sub/") + 3);
    // Less than 7 just means present: whether empty/ comes before or after sub/ depends on the
    // order the file system lists them in.
    EXPECT_LT(at("empty/"), 7);
    const AddItem& loop = items[at("sub/loop")];
    EXPECT_FALSE(loop.isFolder);
    EXPECT_EQ(loop.size, 2u); // the link's own size: its target text ".."
    EXPECT_EQ(items[at("a.txt")].size, 5u);
}

TEST_F(AddRunTest, PasswordIsAskedPerItemAndCancelLeavesThatItemOut)
{
    WriteFile(Path("p/one.txt"), "1");
    WriteFile(Path("p/two.txt"), "2");
    // The answers are used in order: nullopt cancels the question for one.txt, and "pw" goes to
    // two.txt. Leaving an item out this way is not a failure, so the run is still Clean.
    observer.passwords = {std::nullopt, std::string("pw")};
    EXPECT_TRUE(Add({"", Path("p/one.txt"), Path("p/two.txt")}, 0, 1).Clean());
    EXPECT_EQ(observer.passwordQuestions, (std::vector<std::string>{"one.txt", "two.txt"}));
    ASSERT_TRUE(ReopenArchive(doc));
    const auto entries = Entries(doc.EngineToChange());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.at("two.txt").IsEncrypted());
}

TEST_F(AddRunTest, ANameAlreadyThereIsReplacedOnlyAsAnswered)
{
    for (const char* name : {"a", "b", "c", "d"})
        WriteFile(Path(std::string("old/") + name), std::string("old ") + name);
    ASSERT_TRUE(Add({"", Path("old/a"), Path("old/b"), Path("old/c"), Path("old/d")}).Clean());
    // The archive was empty, so no name could clash and nothing may be asked.
    EXPECT_TRUE(observer.replaceQuestions.empty());
    for (const char* name : {"a", "b", "c", "d", "e"})
        WriteFile(Path(std::string("new/") + name), std::string("new ") + name);

    using R = RunObserver::Replace;
    struct Case {
        std::vector<R> answers;
        std::vector<std::string> asked;
        std::string contents; // a b c d e after the run, "-" for none
        bool cancelled;
    };
    // In the first case a is replaced, b is kept, and "yes to all" at c also covers d without a
    // question; e is new, so it is never asked about. In the second case a is kept and the cancel
    // at b ends the run, so c and d stay old and e is never added.
    const Case cases[] = {
        {{R::yes, R::no, R::yesToAll}, {"a", "b", "c"}, "new a|old b|new c|new d|new e|", false},
        {{R::no, R::cancel}, {"a", "b"}, "old a|old b|old c|old d|-|", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(doc.OpenArchive(MakeZip("replace.zip", {})));
        ASSERT_TRUE(Add({"", Path("old/a"), Path("old/b"), Path("old/c"), Path("old/d")}).Clean());
        // A fresh observer drops what the preparing add recorded, so only the questions of the
        // second add are compared.
        observer = ScriptedObserver{};
        observer.replaceAnswers.assign(c.answers.begin(), c.answers.end());
        const RunOutcome outcome =
            Add({"", Path("new/a"), Path("new/b"), Path("new/c"), Path("new/d"), Path("new/e")});
        EXPECT_EQ(observer.replaceQuestions, c.asked);
        EXPECT_EQ(outcome.cancelled, c.cancelled);
        ASSERT_TRUE(ReopenArchive(doc));
        // Only e can be missing, shown by "-", which leaves four entries. The raw count is used
        // because a replaced entry must not remain beside its successor.
        EXPECT_EQ(doc.Engine().GetEntryCount(), c.contents.find('-') == std::string::npos ? 5u : 4u);
        std::string contents;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            std::vector<uint8_t> data;
            EntryInfo info;
            bool found = false;
            // The scan goes on after a match so that a second entry of the same name is caught.
            for (uint32_t i = 0; i < doc.Engine().GetEntryCount(); ++i)
                if (doc.Engine().GetEntryInfo(i, info) && info.fileName == name) {
                    EXPECT_FALSE(found) << name << " is held twice";
                    found = doc.EngineToChange().ExtractEntryToMemory(i, data);
                }
            contents += (found ? std::string(data.begin(), data.end()) : "-") + "|";
        }
        EXPECT_EQ(contents, c.contents);
    }
}

TEST_F(AddRunTest, OnePasswordForTheRunEncryptsEveryItemWithoutAQuestion)
{
    WriteFile(Path("p/one.txt"), "1");
    WriteFile(Path("p/two.txt"), "2");
    // The second password is "pä" in UTF-8. It must stop the run with no entries at all.
    const struct {
        const char* password;
        size_t entries;
        bool stopped;
    } cases[] = {{"pw", 2, false}, {"p\xC3\xA4", 0, true}}; // outside ASCII: nothing stored in the clear instead
    for (const auto& c : cases) {
        ASSERT_TRUE(doc.OpenArchive(MakeZip("run-password.zip", {})));
        const AddRequest request{
            .engine = &doc.EngineToChange(), .paths = {Path("p/one.txt"), Path("p/two.txt")}, .password = c.password};
        observer = ScriptedObserver{};
        const RunOutcome outcome = ExecuteRun(request, observer, cancel);
        EXPECT_TRUE(observer.passwordQuestions.empty());
        EXPECT_EQ(outcome.stopped.has_value(), c.stopped);
        ASSERT_TRUE(ReopenArchive(doc));
        const auto entries = Entries(doc.EngineToChange());
        ASSERT_EQ(entries.size(), c.entries);
        // With no entries this loop checks nothing, so for the refused password the count above is
        // the real check.
        for (const auto& [name, info] : entries)
            EXPECT_TRUE(info.IsEncrypted()) << name;
    }
}

TEST_F(AddRunTest, ItemsGoUnderTheFolderShown)
{
    const std::string src = MakeSource();
    // Slashes around the folder must make no difference: both spellings have to give the same
    // names.
    for (const char* into : {"docs/sub", "/docs/sub/"}) {
        ASSERT_TRUE(doc.OpenArchive(MakeZip("into.zip", {{"docs/sub/a.txt", "old"}})));
        const AddRequest request{
            .engine = &doc.EngineToChange(), .paths = {src + "/a.txt", src + "/sub"}, .baseFolder = src, .intoFolder = into};
        observer = ScriptedObserver{};
        EXPECT_TRUE(ExecuteRun(request, observer, cancel).Clean()) << into;
        // The clash is found only if the complete stored name is compared, since the file itself
        // is just a.txt.
        EXPECT_EQ(observer.replaceQuestions, std::vector<std::string>{"docs/sub/a.txt"});
        ASSERT_TRUE(ReopenArchive(doc));
        std::set<std::string> names;
        for (const auto& [name, info] : Entries(doc.EngineToChange()))
            names.insert(name);
        // No entries are expected for docs/ or docs/sub/ themselves: the folder shown only lends
        // its name.
        EXPECT_EQ(names, (std::set<std::string>{"docs/sub/a.txt", "docs/sub/sub/", "docs/sub/sub/b.txt",
                                                "docs/sub/sub/deep/"}))
            << into;
    }
    // The next add, with no folder named, stores at the top again.
    WriteFile(Path("top.txt"), "t");
    EXPECT_TRUE(ExecuteRun(AddRequest{.engine = &doc.EngineToChange(), .paths = {Path("top.txt")}}, observer, cancel).Clean());
    ASSERT_TRUE(ReopenArchive(doc));
    EXPECT_TRUE(Entries(doc.EngineToChange()).count("top.txt"));
}

TEST_F(AddRunTest, EmptyPasswordFailsTheItemInsteadOfStoringItInTheClear)
{
    WriteFile(Path("p/one.txt"), "1");
    WriteFile(Path("p/two.txt"), "2");
    // An empty string is an answer, unlike the nullopt of a cancelled question, so one.txt counts
    // as failed; the run then carries on and two.txt gets "pw".
    observer.passwords = {std::string(), std::string("pw")};
    const RunOutcome outcome = Add({"", Path("p/one.txt"), Path("p/two.txt")}, 0, 1);
    ASSERT_EQ(outcome.failures.size(), 1u);
    // Failures carry the whole path on disk, whereas password questions show only the file name.
    EXPECT_EQ(outcome.failures[0].name, Path("p/one.txt"));
    EXPECT_NE(outcome.failures[0].message.find("Empty password"), std::string::npos) << outcome.failures[0].message;
    ASSERT_TRUE(ReopenArchive(doc));
    const auto entries = Entries(doc.EngineToChange());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.at("two.txt").IsEncrypted());
}

TEST_F(AddRunTest, AnArchiveThatCannotBeWrittenStopsTheRunWithOneMessage)
{
    WriteFile(Path("f/one.txt"), "1");
    WriteFile(Path("f/two.txt"), "2");
    CZipEngine readOnly;
    // A second engine is opened read-only beside the document's own archive and handed to Add, so
    // the first attempt to write must fail.
    ASSERT_TRUE(doc.OpenZip(readOnly, MakeZip("ro.zip", {}), CZipEngine::zipOpenReadOnly));
    const RunOutcome outcome = Add({"", Path("f/one.txt"), Path("f/two.txt")}, 0, 0, &readOnly);
    EXPECT_TRUE(observer.messages.empty()); // said once, at the end, not as the run goes
    // An error that would hit every further item is reported in stopped, not as one failure per
    // item.
    EXPECT_TRUE(outcome.failures.empty());
    ASSERT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.stopped->name, Path("f/one.txt"));
    EXPECT_FALSE(outcome.diskFull);
    // The two not added are the item it stopped at and the one it never reached.
    EXPECT_EQ(EndMessage(outcome), "Stopped at '" + Path("f/one.txt") + "': The archive is open read-only\n0 added, 2 not added");
    EXPECT_EQ(observer.statuses.size(), 1u); // nothing after the item it stopped at
    doc.CloseZip(readOnly);
}

TEST_F(AddRunTest, CancelKeepsWhatWasAdded)
{
    WriteFile(Path("c/one.txt"), "1");
    WriteFile(Path("c/two.txt"), "2");
    // The observer needs the same event the run watches. Each item gives one status, so the second
    // belongs to two.txt; one.txt is complete by then and must survive the cancel.
    observer.cancel = &cancel;
    observer.cancelAfterStatuses = 2; // while two.txt goes in: it is dropped
    EXPECT_TRUE(Add({"", Path("c/one.txt"), Path("c/two.txt")}).cancelled);
    ASSERT_TRUE(ReopenArchive(doc));
    const auto entries = Entries(doc.EngineToChange());
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries.count("one.txt"));
}

TEST_F(AddRunTest, BackupIntoItsOwnEngineShowsByteProgress)
{
    const std::string src = MakeSource();
    CZipEngine backup;
    const std::string out = Path("backup.zip");
    ASSERT_TRUE(doc.OpenZip(backup, out, CZipEngine::zipCreate));
    // The 1 stores full paths and the 0 asks for no passwords; the items go into backup, not into
    // the document's archive.
    EXPECT_TRUE(Add({src, src}, 1, 0, &backup).Clean());
    // Closed before the same file is opened for checking, so the check reads the finished archive.
    doc.CloseZip(backup);
    ASSERT_FALSE(observer.progress.empty());
    EXPECT_EQ(observer.progress.back(), 100);

    CZipEngine check;
    check.Open(out, CZipEngine::zipOpenReadOnly);
    bool sawB = false;
    EntryInfo info;
    // The entry is found by its last 9 characters, the length of "sub/b.txt"; the size test comes
    // first because size() - 9 would wrap around for a shorter name.
    for (uint32_t i = 0; i < check.GetEntryCount(); ++i)
        if (check.GetEntryInfo(i, info) && info.fileName.size() >= 9 &&
            info.fileName.compare(info.fileName.size() - 9, 9, "sub/b.txt") == 0)
            sawB = info.fileName.find(m_dir.filename().string()) != std::string::npos; // whole path stored
    // False if the entry is missing and also if its name lacks the temporary folder, which lies
    // above src and appears only when the whole path is stored.
    EXPECT_TRUE(sawB);
    check.Close();
}

} // namespace
