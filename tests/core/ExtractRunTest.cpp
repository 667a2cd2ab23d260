// The extract run end to end: targets, skip rules, passwords, cancel and failed entries.
#include "CoreFixture.h"
#include "KestruneDoc.h"
#include "OperationRun.h"
#include "ScriptedObserver.h"
#include "ScriptedSeam.h"

namespace {

class ExtractRunTest : public CoreTest {
protected:
    ScriptedSeam seam;
    CKestruneDoc doc{seam};
    ScriptedObserver observer;
    CancelEvent cancel;

    RunOutcome Extract(std::vector<uint32_t> indexes, const std::string& destination, bool fullPath, bool overwrite)
    {
        return ExecuteRun(ExtractRequest{&doc.Engine(), std::move(indexes), destination, fullPath, overwrite},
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
    const std::string dest = Path("out/deeper");
    const RunOutcome outcome = Extract({0, 1, 2, 3}, dest, true, false);
    EXPECT_TRUE(outcome.Clean());
    EXPECT_EQ(ReadFile(dest + "/docs/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dest + "/docs/sub/b.txt"), "beta");
    EXPECT_EQ(ReadFile(dest + "/c.txt"), "gamma");
    EXPECT_EQ(observer.starts, std::vector<int>{100});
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
    // Without full path docs/a.txt and other/a.txt both land on dest/a.txt.
    const struct {
        bool overwrite;
        const char* a;
        const char* c;
    } cases[] = {{false, "alpha", "kept"}, {true, "second a", "gamma"}};
    for (const auto& c : cases) {
        const std::string dest = Path(c.overwrite ? "over" : "keep");
        WriteFile(dest + "/c.txt", "kept");
        const RunOutcome outcome = Extract({1, 2, 3, 4}, dest, false, c.overwrite);
        EXPECT_TRUE(outcome.Clean()) << c.overwrite;
        EXPECT_EQ(ReadFile(dest + "/a.txt"), c.a) << c.overwrite;
        EXPECT_EQ(ReadFile(dest + "/b.txt"), "beta") << c.overwrite;
        EXPECT_EQ(ReadFile(dest + "/c.txt"), c.c) << c.overwrite;
        EXPECT_FALSE(fs::exists(dest + "/docs"));
    }
    EXPECT_TRUE(observer.messages.empty());
}

TEST_F(ExtractRunTest, CancelDropsTheEntryInProgressAndStops)
{
    OpenSample();
    observer.cancel = &cancel;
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
    EXPECT_EQ(outcome.counts.left, 2u);
}

TEST_F(ExtractRunTest, EmptyListStartsAndEndsClean)
{
    OpenSample();
    const RunOutcome outcome = Extract({}, Path("none"), true, true);
    EXPECT_TRUE(outcome.Clean());
    EXPECT_EQ(observer.starts, std::vector<int>{100});
    EXPECT_TRUE(observer.statuses.empty());
}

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
    observer.passwords = {std::nullopt, std::string("secret")};
    const std::string dest = Path("dec");
    const RunOutcome outcome = Extract({0, 1}, dest, false, true);
    EXPECT_TRUE(outcome.Clean());
    EXPECT_EQ(observer.passwordQuestions, (std::vector<std::string>{"e1.txt", "e2.txt"}));
    EXPECT_FALSE(fs::exists(dest + "/e1.txt"));
    EXPECT_EQ(ReadFile(dest + "/e2.txt"), "second secret");
}

TEST_F(EncryptedExtractTest, WrongPasswordIsAFailureAndTheRunGoesOn)
{
    observer.passwords = {std::string("wrong"), std::string("secret")};
    const std::string dest = Path("dec");
    const RunOutcome outcome = Extract({0, 1}, dest, false, true);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].name, "e1.txt");
    EXPECT_FALSE(outcome.failures[0].message.empty());
    EXPECT_EQ(ReadFile(dest + "/e2.txt"), "second secret");
}

TEST_F(ExtractRunTest, EntryThatDoesNotComeOutWholeIsShownAndRecorded)
{
    ASSERT_TRUE(doc.OpenArchive(MakeZip("left.zip", {{"d/over.txt", "some text", true, "JUNK"},
                                                     {"fine.txt", "fine", true}})));
    const std::string dest = Path("left");
    const RunOutcome outcome = Extract({0, 1}, dest, false, true);
    EXPECT_EQ(observer.messages, std::vector<std::string>{"d/over.txt 0"});
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].name, "d/over.txt");
    EXPECT_EQ(ReadFile(dest + "/fine.txt"), "fine");
}

} // namespace
