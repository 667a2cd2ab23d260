// The document's folder tree: file map order, folder merging, implied folders and index collection.
#include "KestruneDoc.h"
#include "ScriptedSeam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const CFileMap& map)
{
    std::vector<std::string> out;
    map.ForEach([&](const CFileRecord& r) { out.push_back(r.name); });
    return out;
}

TEST(FileMapTest, BucketsFollowSignedBytesIn32Bits)
{
    // Worked by hand: "a" = 97 -> 12; "r" = 114 -> 12; "f" = 102 -> 0; "é" = C3 A9 taken as -61, -87:
    // (2^32 - 61) * 33 - 87 = 2^32 - 2100 (mod 2^32), and 2^32 = 1 (mod 17), so 1 - 2100 = 9 (mod 17).
    // Unsigned bytes would give 195 * 33 + 169 = 6604 -> 8.
    const struct {
        const char* name;
        uint32_t bucket;
    } cases[] = {{"a", 12}, {"r", 12}, {"b", 13}, {"f", 0}, {"g", 1}, {"ab", 1}, {"readme.txt", 1},
                 {"\xC3\xA9", 9}, {"Makefile", 15}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CFileMap::BucketOf(c.name), c.bucket) << c.name;
}

TEST(FileMapTest, IteratesBucketsAscendingNewestFirstAndReplacingKeepsThePlace)
{
    CFileMap map;
    int index = 0;
    for (const char* name : {"a", "b", "f", "\xC3\xA9", "r", "ab", "g", "readme.txt", "Makefile"})
        map.Set(name, index++);
    map.Set("a", 42); // replaced: keeps its place behind "r"

    // bucket 0: f | 1: readme.txt, g, ab | 9: é | 12: r, a | 13: b | 15: Makefile
    const std::vector<std::string> expected = {"f", "readme.txt", "g", "ab", "\xC3\xA9", "r", "a", "b", "Makefile"};
    EXPECT_EQ(Names(map), expected);
    EXPECT_EQ(map.Count(), 9u);
    ASSERT_NE(map.Find("a"), nullptr);
    EXPECT_EQ(map.Find("a")->index, 42);
    EXPECT_EQ(map.Find("A"), nullptr); // names are case-sensitive
}

class FolderTreeTest : public ::testing::Test {
protected:
    ScriptedSeam seam;
    CKestruneDoc doc{seam};
};

TEST_F(FolderTreeTest, FoldersMergeIgnoringCaseUnderTheFirstName)
{
    doc.AddToFolderTree("Docs/a.txt", false, 0);
    doc.AddToFolderTree("DOCS/b.txt", false, 1);
    doc.AddToFolderTree("docs/Sub/c.txt", false, 2);

    const CFolderNode* root = doc.Root();
    ASSERT_EQ(root->Children().size(), 1u);
    const CFolderNode* docs = root->Children()[0].get();
    EXPECT_EQ(docs->Name(), "Docs");
    EXPECT_EQ(docs->EntryIndex(), -1);
    EXPECT_EQ(docs->Files().Count(), 2u);
    ASSERT_EQ(docs->Children().size(), 1u);
    EXPECT_EQ(docs->Children()[0]->Name(), "Sub");
}

TEST_F(FolderTreeTest, SameNameTwiceKeepsTheLaterIndex)
{
    doc.AddToFolderTree("x/same.txt", false, 3);
    doc.AddToFolderTree("x/same.txt", false, 7);
    const CFolderNode* x = doc.Root()->Children()[0].get();
    ASSERT_EQ(x->Files().Count(), 1u);
    EXPECT_EQ(x->Files().Find("same.txt")->index, 7);
}

TEST_F(FolderTreeTest, ManySiblingFoldersStillMergeIgnoringCaseInOrder)
{
    // Past a few dozen children a folder finds them through an index: the same merging and order hold
    // whether a name comes back next, much later, or in other letter case.
    constexpr int kFolders = 2000;
    for (int i = 0; i < kFolders; ++i)
        doc.AddToFolderTree("Dir" + std::to_string(i) + "/a.txt", false, i);
    for (int i = kFolders - 1; i >= 0; i -= 7)
        doc.AddToFolderTree("DIR" + std::to_string(i) + "/b.txt", false, kFolders + i);
    doc.AddToFolderTree("dir5/", true, 99999);
    const CFolderNode* root = doc.Root();
    ASSERT_EQ(root->Children().size(), size_t(kFolders));
    for (int i = 0; i < kFolders; ++i) {
        const CFolderNode* child = root->Children()[size_t(i)].get();
        ASSERT_EQ(child->Name(), "Dir" + std::to_string(i));
        EXPECT_EQ(child->Files().Count(), (kFolders - 1 - i) % 7 == 0 ? 2u : 1u) << i;
        EXPECT_EQ(root->FindChildNoCase("dIr" + std::to_string(i)), child);
    }
    EXPECT_EQ(root->Children()[5]->EntryIndex(), 99999);
    EXPECT_EQ(root->FindChildNoCase("Dir" + std::to_string(kFolders)), nullptr);
}

TEST_F(FolderTreeTest, FolderEntryWithoutItsParentLeavesTheParentImplied)
{
    doc.AddToFolderTree("A/B/", true, 5);
    doc.AddToFolderTree("A/B", true, 6); // a folder name without its trailing '/' is the same folder
    const CFolderNode* a = doc.Root()->Children()[0].get();
    EXPECT_EQ(a->Name(), "A");
    EXPECT_EQ(a->EntryIndex(), -1);
    ASSERT_EQ(a->Children().size(), 1u);
    EXPECT_EQ(a->Children()[0]->EntryIndex(), 6);
    EXPECT_TRUE(a->Children()[0]->Files().Empty());
}

// Empty parts of a name (a leading '/', "//") make no folder; the parts around them are placed as usual.
TEST_F(FolderTreeTest, EmptyPartsOfANameMakeNoFolder)
{
    doc.AddToFolderTree("/lead.txt", false, 0);
    doc.AddToFolderTree("a//b.txt", false, 1);
    doc.AddToFolderTree("a//c//", true, 2);
    doc.AddToFolderTree("", true, 3); // an entry named "/" or "" stands for the root itself
    const CFolderNode* root = doc.Root();
    EXPECT_EQ(Names(root->Files()), std::vector<std::string>{"lead.txt"});
    EXPECT_EQ(root->EntryIndex(), 3);
    ASSERT_EQ(root->Children().size(), 1u);
    const CFolderNode* a = root->Children()[0].get();
    EXPECT_EQ(a->Name(), "a");
    EXPECT_EQ(Names(a->Files()), std::vector<std::string>{"b.txt"});
    ASSERT_EQ(a->Children().size(), 1u);
    EXPECT_EQ(a->Children()[0]->Name(), "c");
    EXPECT_EQ(a->Children()[0]->EntryIndex(), 2);
}

TEST_F(FolderTreeTest, ChildFoldersKeepTheOrderTheyAreFirstNamed)
{
    for (const char* path : {"zeta/1", "alpha/2", "Zeta/3", "mid/4"})
        doc.AddToFolderTree(path, false, 0);
    std::vector<std::string> names;
    for (const auto& child : doc.Root()->Children())
        names.push_back(child->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha", "mid"}));
}

TEST_F(FolderTreeTest, CollectsOwnEntryThenFilesInMapOrderThenChildren)
{
    doc.AddToFolderTree("top/", true, 0);
    doc.AddToFolderTree("top/r", false, 1);
    doc.AddToFolderTree("top/a", false, 2);      // bucket 12 with "r": newer first
    doc.AddToFolderTree("top/f", false, 3);      // bucket 0: first of all
    doc.AddToFolderTree("top/in/x", false, 4);
    doc.AddToFolderTree("top/in/", true, 5);
    doc.AddToFolderTree("other.txt", false, 6);

    std::vector<uint32_t> top;
    doc.CollectFolderIndexes(top, doc.Root()->Children()[0].get());
    EXPECT_EQ(top, (std::vector<uint32_t>{0, 3, 2, 1, 5, 4}));

    std::vector<uint32_t> all;
    doc.CollectFolderIndexes(all, doc.Root());
    EXPECT_EQ(all, (std::vector<uint32_t>{6, 0, 3, 2, 1, 5, 4}));
}

} // namespace
