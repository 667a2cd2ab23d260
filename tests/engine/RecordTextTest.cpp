// The records' text blocks: parts read back as stored, copies that outlive their directory, blocks larger
// than a chunk, and blocks made and dropped on several threads at once.
#include "ZipRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(RecordText, PartsReadBackAsStored)
{
    struct Case {
        std::string raw, name, extra, comment;
    };
    const std::string big(70000, 'x'); // lengths past one varint byte, and past 16 bits for a decoded name
    // Raw and decoded names differ in some rows, so one cannot stand in for the other. Literals
    // with zero bytes are given a length, since without it the string would stop at the first
    // zero. The longest name has 140000 bytes.
    const Case cases[] = {
        {"", "", "", ""},
        {"a.txt", "a.txt", "", ""},
        {"dir\\b.txt", "dir/b.txt", std::string("UT\x05\0\x01\0\0\0\0", 9), "note"},
        {"", "", "", "only a comment"},
        {"\x82.txt", "\xc3\xa9.txt", "", ""},
        {"n", big + big, big.substr(0, 65535), big.substr(0, 65535)},
        {std::string("a\0b", 3), std::string("a\0b", 3), std::string("\0\0", 2), std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        CentralRecord r;
        r.SetText(c.raw, c.name, c.extra, c.comment);
        EXPECT_EQ(r.RawName(), c.raw);
        EXPECT_EQ(r.Name(), c.name);
        EXPECT_EQ(r.Extra(), c.extra);
        EXPECT_EQ(r.Comment(), c.comment);
    }
}

TEST(RecordText, SettingOnePartKeepsTheOthersAndTheCopies)
{
    CentralRecord r;
    r.SetText("raw", "name", "extra", "comment");
    // Copied before any setter runs, so a setter that wrote into storage shared with the copy
    // would show in the checks on it below.
    const CentralRecord before = r;
    r.SetComment("changed");
    r.SetName("renamed");
    EXPECT_EQ(r.RawName(), "raw");
    EXPECT_EQ(r.Name(), "renamed");
    EXPECT_EQ(r.Extra(), "extra");
    EXPECT_EQ(r.Comment(), "changed");
    EXPECT_EQ(before.Name(), "name");
    EXPECT_EQ(before.Comment(), "comment");
    // The argument points into the text being replaced, so it has to be read before the old block
    // is let go.
    r.SetName(r.Name()); // from a view of its own block
    EXPECT_EQ(r.Name(), "renamed");
}

TEST(RecordText, CopiesOutliveTheDirectoryTheyCameFrom)
{
    std::vector<CentralRecord> kept;
    {
        auto dir = std::make_unique<std::vector<CentralRecord>>();
        for (int i = 0; i < 50000; ++i) { // many chunks
            CentralRecord r;
            const std::string name = "folder/file" + std::to_string(i) + std::string(static_cast<size_t>(i % 40), 'p');
            // Every third record has a comment, so blocks with and without one lie side by side.
            r.SetText(name, name, "", i % 3 ? "" : "comment " + std::to_string(i));
            dir->push_back(std::move(r));
        }
        // Takes 51 copies, from index 0 to 49850. The last record, 49999, is not among them and is
        // moved out below instead.
        for (size_t i = 0; i < dir->size(); i += 997) kept.push_back((*dir)[i]);
        CentralRecord moved = std::move(dir->back());
        kept.push_back(std::move(moved));
    }
    // Stops one short of the end, because the last element is the moved record and does not follow
    // the 997 step.
    for (size_t k = 0; k + 1 < kept.size(); ++k) {
        const int i = static_cast<int>(k * 997);
        EXPECT_EQ(kept[k].Name(), "folder/file" + std::to_string(i) + std::string(static_cast<size_t>(i % 40), 'p'));
        EXPECT_EQ(kept[k].Comment(), i % 3 ? "" : "comment " + std::to_string(i));
    }
    EXPECT_EQ(kept.back().Name(), "folder/file49999" + std::string(49999 % 40, 'p'));
}

TEST(RecordText, ThreadsMakeCopyAndDropBlocksAtOnce)
{
    CentralRecord shared;
    shared.SetText("shared", "shared", "", "");
    std::vector<std::thread> threads;
    // One slot for each thread, so counting needs no lock. The slots are read after the joins.
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<CentralRecord> mine;
            for (int i = 0; i < 20000; ++i) {
                // All four threads copy the same record at once, so whatever its block keeps about
                // its users must bear that.
                CentralRecord r = shared;
                if (i % 2) r.SetComment(std::to_string(t) + ":" + std::to_string(i));
                mine.push_back(std::move(r));
                // At 101 records the oldest 50 are dropped, so blocks are released while other
                // threads make theirs. Each thread ends with 100 records to check.
                if (mine.size() > 100) mine.erase(mine.begin(), mine.begin() + 50);
            }
            for (const CentralRecord& r : mine)
                if (r.Name() != "shared") ++bad[t];
        });
    for (auto& th : threads) th.join();
    for (int b : bad) EXPECT_EQ(b, 0);
    EXPECT_EQ(shared.Name(), "shared");
}
