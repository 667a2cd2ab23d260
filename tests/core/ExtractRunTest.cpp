// The extract run end to end: targets, skip rules, passwords, cancel and failed entries.
#include "CoreFixture.h"
#include "KestruneDoc.h"
#include "OperationRun.h"
#include "ScriptedObserver.h"
#include "ScriptedSeam.h"

namespace {

// Runs extracts, and password-protected test runs, through ExecuteRun against real archives, then
// compares the outcome, the observer's record and the files on disk. A test opens an archive in
// doc first, because Extract hands the run doc's engine and entry indexes count from 0 in archive
// order. The observer plays the user: it supplies scripted passwords, can set the cancel event,
// and records statuses, questions and messages. That record builds up over runs, so tests that
// check it after each of several runs assign a new ScriptedObserver before each one.
class ExtractRunTest : public CoreTest {
protected:
    // Must stay above doc: members are constructed in declaration order and doc is built from the
    // seam. Destruction runs in reverse, so doc goes first.
    ScriptedSeam seam;
    CKestruneDoc doc{seam};
    ScriptedObserver observer;
    CancelEvent cancel;

    // The request carries a pointer to doc's engine, so an archive has to be open in doc before
    // the call. fullPath becomes withFolders: true recreates an entry's folders below destination,
    // false writes bare names straight into it.
    RunOutcome Extract(std::vector<uint32_t> indexes, const std::string& destination, bool fullPath, bool overwrite)
    {
        return ExecuteRun(ExtractRequest{.engine = &doc.EngineToChange(),
                                         .indexes = std::move(indexes),
                                         .destination = destination,
                                         .withFolders = fullPath,
                                         .overwriteExisting = overwrite},
                          observer, cancel);
    }

    // docs/ (0), docs/a.txt (1), docs/sub/b.txt (2), c.txt (3), other/a.txt (4)
    void OpenSample()
    {
        ASSERT_TRUE(doc.OpenArchive(MakeZip("s.zip", {{"docs/", ""}, {"docs/a.txt", "alpha"}, {"docs/sub/b.txt", "beta"},
                                                      {"c.txt", "gamma"}, {"other/a.txt", "second a"}})));
    }
};

TEST_F(ExtractRunTest, FullPathRecreatesFoldersAndShowsEachEntry)
{
    OpenSample();
    // Neither "out" nor "out/deeper" exists yet, so the run has to make both levels itself.
    const std::string dest = Path("out/deeper");
    const RunOutcome outcome = Extract({0, 1, 2, 3}, dest, true, false);
    EXPECT_TRUE(outcome.Clean());
    EXPECT_EQ(ReadFile(dest + "/docs/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dest + "/docs/sub/b.txt"), "beta");
    EXPECT_EQ(ReadFile(dest + "/c.txt"), "gamma");
    EXPECT_EQ(observer.starts, std::vector<int>{100});
    // A folder entry is shown with an empty file name and its own path as the directory; a file at
    // the top of the archive is the reverse, with an empty directory.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Extracting ''", "Directory 'docs/'"},
        {"Extracting 'a.txt'", "Directory 'docs/'"},
        {"Extracting 'b.txt'", "Directory 'docs/sub/'"},
        {"Extracting 'c.txt'", "Directory ''"}};
    EXPECT_EQ(observer.statuses, expected);
    ASSERT_FALSE(observer.progress.empty());
    EXPECT_EQ(observer.progress.back(), 100); // folders count for nothing in the total
}

TEST_F(ExtractRunTest, BareNamesAndTheSkipRuleForExistingTargets)
{
    OpenSample();
    // Without full path docs/a.txt and other/a.txt both have the bare name a.txt: the second is written as
    // "a (2).txt", neither is lost; the folder entry docs/ makes no folder. An existing file is kept unless
    // overwriting.
    const struct {
        bool overwrite;
        const char* c;
    } cases[] = {{false, "kept"}, {true, "gamma"}};
    // Each round has a folder of its own, so c.txt is the only target there beforehand and files
    // from the first round can't trigger the skip rule in the second.
    for (const auto& c : cases) {
        const std::string dest = Path(c.overwrite ? "over" : "keep");
        WriteFile(dest + "/c.txt", "kept");
        const RunOutcome outcome = Extract({0, 1, 2, 3, 4}, dest, false, c.overwrite);
        EXPECT_TRUE(outcome.Clean()) << c.overwrite;
        EXPECT_EQ(ReadFile(dest + "/a.txt"), "alpha") << c.overwrite;
        // Holds in the overwriting round too: overwriting applies to files that were there before
        // the run, not to one the same run has just written.
        EXPECT_EQ(ReadFile(dest + "/a (2).txt"), "second a") << c.overwrite;
        EXPECT_EQ(ReadFile(dest + "/b.txt"), "beta") << c.overwrite;
        EXPECT_EQ(ReadFile(dest + "/c.txt"), c.c) << c.overwrite;
        EXPECT_FALSE(fs::exists(dest + "/docs"));
        // The folder entry counts as done although it makes no folder. Keeping: docs/, a.txt,
        // b.txt and "a (2).txt" are 4 done, plus 1 existing; overwriting: 5 done, 0 existing.
        EXPECT_EQ(outcome.counts.done + outcome.counts.exists, 5u) << c.overwrite;
        EXPECT_EQ(outcome.counts.exists, c.overwrite ? 0u : 1u);
    }
    // Covers both rounds: an existing file that is kept shows up in the counts, not as a message
    // to the user.
    EXPECT_TRUE(observer.messages.empty());
}

TEST_F(ExtractRunTest, ANameHeldMoreThanOnceListsAndExtractsEveryCopy)
{
    ASSERT_TRUE(doc.OpenArchive(MakeZip("dup.zip", {{"x/same.txt", "one"}, {"keep", "k"}, {"x/same.txt", "two"},
                                                    {"x/same.txt", "three"}, {"keep", "k2"}})));
    // No entry exists for x/ itself; the folder comes only from the names of the files in it.
    const CFolderNode* x = doc.Root()->FindChildNoCase("x");
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->Files().Count(), 3u);
    // The number in a listed name counts copies of that name, while index is the entry's place in
    // the whole archive, where "keep" takes up 1 and 4.
    const struct {
        const char* listed;
        int index;
        const char* data;
    } copies[] = {{"same.txt", 0, "one"}, {"same (2).txt", 2, "two"}, {"same (3).txt", 3, "three"}};
    for (const auto& c : copies) {
        ASSERT_NE(x->Files().Find(c.listed), nullptr) << c.listed;
        EXPECT_EQ(x->Files().Find(c.listed)->index, c.index) << c.listed;
    }
    // Numbering starts afresh for another name: entry 4 is the second "keep", so it is listed as
    // "keep (2)".
    ASSERT_NE(doc.Root()->Files().Find("keep (2)"), nullptr);

    // Extracted without overwriting, each copy is written under the name it is listed by.
    const std::string dest = Path("dup-out");
    EXPECT_TRUE(Extract({0, 1, 2, 3, 4}, dest, true, false).Clean());
    for (const auto& c : copies)
        EXPECT_EQ(ReadFile(dest + "/x/" + c.listed), c.data) << c.listed;
    EXPECT_EQ(ReadFile(dest + "/keep"), "k");
    EXPECT_EQ(ReadFile(dest + "/keep (2)"), "k2");
}

TEST_F(ExtractRunTest, CancelDropsTheEntryInProgressAndStops)
{
    OpenSample();
    observer.cancel = &cancel;
    // Entries 1 and 2 each show a status, and the second one sets the event. So a.txt is complete,
    // b.txt has begun and c.txt is never reached.
    observer.cancelAfterStatuses = 2;
    const std::string dest = Path("cancelled");
    const RunOutcome outcome = Extract({1, 2, 3}, dest, true, true);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.Clean());
    EXPECT_EQ(observer.statuses.size(), 2u);
    EXPECT_EQ(ReadFile(dest + "/docs/a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(dest + "/docs/sub/b.txt")); // begun when Cancel came: not left half written
    EXPECT_FALSE(fs::exists(dest + "/c.txt"));
    EXPECT_EQ(outcome.counts.done, 1u);
    // Left takes in the entry that was dropped as well as the one never begun: 1 done and 2 left
    // make up the 3 asked for.
    EXPECT_EQ(outcome.counts.left, 2u);
}

TEST_F(ExtractRunTest, EmptyListStartsAndEndsClean)
{
    OpenSample();
    // An empty list means no entries, not the whole archive: the run still reports its start once,
    // but shows no entry.
    const RunOutcome outcome = Extract({}, Path("none"), true, true);
    EXPECT_TRUE(outcome.Clean());
    EXPECT_EQ(observer.starts, std::vector<int>{100});
    EXPECT_TRUE(observer.statuses.empty());
}

// An entry named like the archive, extracted with overwrite beside it, fails alone: the archive being read
// is never replaced, by its own path or by a link's.
TEST_F(ExtractRunTest, EntryNamedLikeTheArchiveNeverReplacesIt)
{
    const std::string zip = MakeZip("self.zip", {{"self.zip", "not an archive"}, {"other.txt", "other"},
                                                 {"d/self.zip", "deeper"}});
    std::filesystem::create_directories(Path("d"));
    // The link gives the archive a second path, so comparing path names alone would miss that
    // writing d/self.zip hits the same file. The folder d has to exist before the link can be made
    // in it.
    std::filesystem::create_hard_link(zip, Path("d/self.zip"));
    const std::string before = ReadFile(zip);
    ASSERT_TRUE(doc.OpenArchive(zip));
    // Overwriting is on because otherwise both self.zip targets would count as existing and be
    // skipped before the rule under test mattered.
    const RunOutcome outcome = Extract({0, 1, 2}, Path(""), true, true);
    EXPECT_EQ(outcome.counts.done, 1u);
    ASSERT_EQ(outcome.failures.size(), 2u);
    for (const RunFailure& failure : outcome.failures)
        EXPECT_EQ(failure.message, CZipException::ErrorText(CZipException::outputIsInput)) << failure.name;
    EXPECT_EQ(ReadFile(Path("other.txt")), "other");
    // Closed before the comparison, so that a change made while closing would show as well.
    doc.CloseArchive();
    EXPECT_EQ(ReadFile(zip), before);
}

// Starts each test with enc.zip open in doc: e1.txt is entry 0 and e2.txt entry 1, both encrypted
// with "secret". Zipping from inside src keeps that folder out of the entry names, which the
// password questions are compared with.
class EncryptedExtractTest : public ExtractRunTest {
protected:
    void SetUp() override
    {
        ExtractRunTest::SetUp();
        WriteFile(Path("src/e1.txt"), "first secret");
        WriteFile(Path("src/e2.txt"), "second secret");
        ASSERT_EQ(Shell("cd src && zip -q -P secret ../enc.zip e1.txt e2.txt"), 0);
        ASSERT_TRUE(doc.OpenArchive(Path("enc.zip")));
    }
};

TEST_F(EncryptedExtractTest, AsksForEachEncryptedEntryAndCancelSkipsIt)
{
    // nullopt is Cancel. It skips e1.txt alone, so e2.txt asks again and gets the right password;
    // a skipped entry still leaves the outcome clean.
    observer.passwords = {std::nullopt, std::string("secret")};
    const std::string dest = Path("dec");
    const RunOutcome outcome = Extract({0, 1}, dest, false, true);
    EXPECT_TRUE(outcome.Clean());
    EXPECT_EQ(observer.passwordQuestions, (std::vector<std::string>{"e1.txt", "e2.txt"}));
    EXPECT_FALSE(fs::exists(dest + "/e1.txt"));
    EXPECT_EQ(ReadFile(dest + "/e2.txt"), "second secret");
}

// Test and extract ask alike: one answer serves every entry it opens, a wrong one asks again (the same
// wrong one twice fails the entry), Cancel skips the entry.
TEST_F(EncryptedExtractTest, OneAnswerServesEveryEntryAndAWrongOneAsksAgain)
{
    using Answers = std::deque<std::optional<std::string>>;
    using Names = std::vector<std::string>;
    // Third row traced: e1.txt gets "wrong" twice and fails, then e2.txt asks for itself and
    // "secret" opens it, giving three questions, 1 done and 1 failed. In the second row "secret"
    // comes on the second try and serves e2.txt too, so only e1.txt is asked about.
    const struct {
        Answers answers;
        Names asked;
        size_t done, failed, skipped;
    } cases[] = {
        {{"secret"}, {"e1.txt"}, 2, 0, 0},
        {{"wrong", "secret"}, {"e1.txt", "e1.txt"}, 2, 0, 0},
        {{"wrong", "wrong", "secret"}, {"e1.txt", "e1.txt", "e2.txt"}, 1, 1, 0},
        {{std::nullopt, std::nullopt}, {"e1.txt", "e2.txt"}, 0, 0, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const bool extract : {true, false}) {
            SCOPED_TRACE(std::string(extract ? "extract" : "test") + " case " + std::to_string(n));
            // A new observer drops the questions recorded by the previous run, which would
            // otherwise add to the list compared below.
            observer = ScriptedObserver{};
            observer.passwords = c.answers;
            const std::string dest = Path("dec" + std::to_string(n++));
            // A test run is given neither indexes nor a destination and goes through both entries,
            // so the same expected counts fit both kinds of run.
            const RunOutcome outcome = extract ? Extract({0, 1}, dest, false, true)
                                               : ExecuteRun(TestRequest{.engine = &doc.EngineToChange()}, observer, cancel);
            EXPECT_EQ(observer.passwordQuestions, c.asked);
            EXPECT_EQ(outcome.counts.done, c.done);
            EXPECT_EQ(outcome.failures.size(), c.failed);
            EXPECT_EQ(outcome.counts.skipped, c.skipped);
            if (extract && c.done == 2) {
                EXPECT_EQ(ReadFile(dest + "/e1.txt"), "first secret");
                EXPECT_EQ(ReadFile(dest + "/e2.txt"), "second secret");
            }
        }
    }
}

// The question asked again for an entry says the last password was wrong, in extract and test alike, and
// each question tells how many encrypted entries follow it.
TEST_F(EncryptedExtractTest, TheQuestionAfterAWrongPasswordSaysSo)
{
    using Question = RunObserver::PasswordQuestion;
    // Flattens a question into one string, such as "e1.txt wrong 1": the name, a mark if the last
    // password failed, and the number of encrypted entries still to come.
    const auto seen = [](const std::vector<Question>& questions) {
        std::vector<std::string> out;
        for (const Question& q : questions)
            out.push_back(q.fileName + (q.wrongPassword ? " wrong" : "") + " " + std::to_string(q.encryptedLeft));
        return out;
    };
    for (const bool extract : {true, false}) {
        SCOPED_TRACE(extract ? "extract" : "test");
        observer = ScriptedObserver{};
        observer.passwords = {"wrong", "secret"};
        const RunOutcome outcome = extract ? Extract({0, 1}, Path(extract ? "x" : "t"), false, true)
                                           : ExecuteRun(TestRequest{.engine = &doc.EngineToChange()}, observer, cancel);
        // The number stays 1 when e1.txt is asked about again, since only e2.txt follows it either
        // way. There is no third question because "secret" opens e2.txt as well.
        EXPECT_EQ(seen(observer.entryPasswordQuestions), (std::vector<std::string>{"e1.txt 1", "e1.txt wrong 1"}));
        EXPECT_EQ(outcome.counts.done, 2u);
    }
}

// Cancel with "skip all" skips every encrypted entry after it without a question; the plain ones are
// still written. Without it each encrypted entry asks in turn.
TEST_F(ExtractRunTest, CancelCanSkipEveryEncryptedEntryLeft)
{
    WriteFile(Path("src/e1.txt"), "one");
    WriteFile(Path("src/plain.txt"), "plain");
    WriteFile(Path("src/e2.txt"), "two");
    WriteFile(Path("src/e3.txt"), "three");
    // Three zip calls fix the order and the mix: e1.txt (0) encrypted, plain.txt (1) not, e2.txt
    // (2) and e3.txt (3) encrypted. The plain entry sits between them to show that skipping all
    // passes over encrypted entries only.
    ASSERT_EQ(Shell("cd src && zip -q -P pw ../mixed.zip e1.txt && zip -q ../mixed.zip plain.txt && "
                    "zip -q -P pw ../mixed.zip e2.txt e3.txt"),
              0);
    ASSERT_TRUE(doc.OpenArchive(Path("mixed.zip")));
    const struct {
        bool skipAll;
        std::vector<std::string> asked;
    } cases[] = {{true, {"e1.txt"}}, {false, {"e1.txt", "e2.txt", "e3.txt"}}};
    for (const auto& c : cases) {
        for (const bool extract : {true, false}) {
            SCOPED_TRACE(std::string(extract ? "extract" : "test") + (c.skipAll ? " skip all" : " skip one"));
            observer = ScriptedObserver{};
            // No passwords are scripted, and the observer then answers each question with Cancel.
            observer.skipAllOnCancel = c.skipAll;
            const std::string dest = Path(std::string(extract ? "x" : "t") + (c.skipAll ? "all" : "one"));
            const RunOutcome outcome = extract ? Extract({0, 1, 2, 3}, dest, false, false)
                                               : ExecuteRun(TestRequest{.engine = &doc.EngineToChange()}, observer, cancel);
            EXPECT_EQ(observer.passwordQuestions, c.asked);
            // The same 3 are skipped in both cases; only the number of questions differs.
            EXPECT_EQ(outcome.counts.skipped, 3u);
            EXPECT_EQ(outcome.counts.done, 1u);
            if (extract) {
                EXPECT_EQ(ReadFile(dest + "/plain.txt"), "plain");
                EXPECT_FALSE(fs::exists(dest + "/e2.txt"));
            }
        }
    }
    // The count of those that follow goes down entry by entry.
    std::vector<size_t> left;
    // The observer still holds the last run, which is the test with "skip one", so all three
    // questions are there. plain.txt isn't counted: after e1.txt only e2.txt and e3.txt follow,
    // hence 2.
    for (const auto& q : observer.entryPasswordQuestions)
        left.push_back(q.encryptedLeft);
    EXPECT_EQ(left, (std::vector<size_t>{2, 1, 0}));
}

// A destination the run had to make is removed again, with the parents it made, when nothing went into it;
// one that was there stays, and so does one that received anything.
TEST_F(EncryptedExtractTest, AnExtractThatWroteNothingLeavesNoNewFolder)
{
    fs::create_directories(Path("there"));
    // In the first row both new levels go; in the second, with a trailing '/', only "new" goes
    // because "there" was made beforehand. The last row writes files, so its new folders stay.
    const struct {
        const char* dest;
        std::optional<std::string> answer; // nullopt: Cancel, every entry skipped
        bool destStays;
        const char* parentThatGoes;
    } cases[] = {
        {"made/deeper", std::nullopt, false, "made"},
        {"there/new/", std::nullopt, false, "there/new"},
        {"there", std::nullopt, true, nullptr},
        {"made2/deeper", std::string("secret"), true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        observer = ScriptedObserver{};
        observer.skipAllOnCancel = true;
        // One answer is enough for two entries: Cancel skips all that follow, and "secret" opens
        // both.
        observer.passwords = {c.answer};
        const std::string dest = Path(c.dest);
        const RunOutcome outcome = Extract({0, 1}, dest, true, false);
        EXPECT_EQ(outcome.counts.skipped, c.answer ? 0u : 2u);
        EXPECT_EQ(fs::is_directory(dest), c.destStays);
        if (c.parentThatGoes) {
            EXPECT_FALSE(fs::exists(Path(c.parentThatGoes)));
        }
        if (c.answer) {
            EXPECT_EQ(ReadFile(dest + "/e2.txt"), "second secret");
        }
    }
    // Checked after the loop, since two of the rows end with nothing written in or below this
    // folder.
    EXPECT_TRUE(fs::is_directory(Path("there")));
}

TEST_F(ExtractRunTest, EntryThatDoesNotComeOutWholeIsShownAndRecorded)
{
    ASSERT_TRUE(doc.OpenArchive(MakeZip("left.zip", {{"d/over.txt", "some text", true, "JUNK"},
                                                     {"fine.txt", "fine", true}})));
    const std::string dest = Path("left");
    const RunOutcome outcome = Extract({0, 1}, dest, false, true);
    // The message and the recorded failure name the entry by its full path in the archive, even
    // though this run writes bare names.
    EXPECT_EQ(observer.messages, std::vector<std::string>{"d/over.txt 0"});
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].name, "d/over.txt");
    // The failed entry comes first, so this shows that the run carries on to the next one.
    EXPECT_EQ(ReadFile(dest + "/fine.txt"), "fine");
}

} // namespace
