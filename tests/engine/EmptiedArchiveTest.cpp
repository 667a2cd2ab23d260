// Deleting every entry of an archive that begins with a spanning marker leaves the plain empty archive:
// a marker in front of no entries is 4 stray bytes that unzip complains of.
#include "CommandRunner.h"
#include "TempTree.h"
#include "ZipBytes.h"
#include "ZipEngine.h"

#include <gtest/gtest.h>

namespace {

const std::string kEmptyArchive = std::string("PK\x05\x06", 4) + std::string(18, '\0');

TEST(EmptiedArchive, SpanningMarkerGoesWithTheLastEntry)
{
    for (const std::string marker : {std::string("PK\x07\x08", 4), std::string("PK00")}) {
        for (const size_t entries : {1u, 3u}) {
            ZipBytesArchive a;
            a.front = marker;
            for (size_t i = 0; i < entries; ++i) a.entries.push_back({"e" + std::to_string(i), std::string(50, 'x')});
            TempDir tmp;
            const std::string path = tmp / "a.zip";
            WriteFile(path, BuildZipBytes(a));
            {
                CZipEngine engine;
                engine.Open(path);
                ASSERT_EQ(engine.GetEntryCount(), entries);
                std::vector<uint32_t> all;
                for (uint32_t i = 0; i < entries; ++i) all.push_back(i);
                engine.DeleteEntries(all);
                engine.Close();
            }
            EXPECT_EQ(ReadFile(path), kEmptyArchive) << marker << ", " << entries << " entries";
            if (HaveProgram("7zz")) {
                CommandResult peer = RunCommand({"7zz", "t", "-bd", path});
                EXPECT_TRUE(peer.Exited(0)) << peer.Describe();
            }
        }
    }
}

TEST(EmptiedArchive, MarkerStaysInFrontOfTheEntriesLeft)
{
    ZipBytesArchive a;
    a.front = std::string("PK\x07\x08", 4);
    a.entries = {{"keep.txt", "kept"}, {"drop.txt", "dropped"}};
    TempDir tmp;
    WriteFile(tmp / "a.zip", BuildZipBytes(a));
    {
        CZipEngine engine;
        engine.Open(tmp / "a.zip");
        engine.DeleteEntries({1});
        engine.Close();
    }
    CZipEngine engine;
    engine.Open(tmp / "a.zip", CZipEngine::zipOpenReadOnly);
    ASSERT_EQ(engine.GetEntryCount(), 1u);
    std::vector<uint8_t> data;
    ASSERT_TRUE(engine.ExtractEntryToMemory(0, data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "kept");
}

} // namespace
