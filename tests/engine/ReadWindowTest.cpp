// Reads through a block kept in memory give exactly the file's bytes: inside the block, across its end,
// at and past the end of the file, and reads larger than a block.
#include "ReadWindow.h"
#include "TempTree.h"
#include "ZipException.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>

TEST(ReadWindow, GivesTheFilesBytesWhereverTheReadsFall)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i)
        bytes += static_cast<char>('A' + i % 26);
    TempDir tmp;
    WriteFile(tmp / "f.bin", bytes);
    ArchiveFile file;
    file.Open(tmp / "f.bin", O_RDONLY);

    struct Read {
        uint64_t offset;
        size_t size;
        size_t expected; // bytes returned
    };
    // In the order given, so later reads meet the block earlier ones left (block of 16 bytes).
    const Read reads[] = {
        {0, 4, 4},    {4, 8, 8},     {10, 10, 10}, // across the block's end
        {30, 3, 3},   {2, 30, 30},   // larger than a quarter block: straight from the file
        {95, 3, 3},   {97, 10, 3},   // at the end of the file
        {100, 1, 0},  {150, 2, 0},   // past it
        {50, 0, 0},   {40, 16, 16},
    };
    for (size_t block : {size_t(0), size_t(16)}) {
        ReadWindow window(file, block);
        EXPECT_EQ(window.Size(), bytes.size());
        for (const Read& r : reads) {
            std::string out(r.size, '\0');
            ASSERT_EQ(window.ReadAt(r.offset, out.data(), r.size), r.expected) << r.offset << " block " << block;
            EXPECT_EQ(out.substr(0, r.expected), bytes.substr(std::min<size_t>(r.offset, bytes.size()), r.expected))
                << r.offset << " block " << block;
        }
        std::string two(2, '\0');
        EXPECT_THROW(window.ReadExactAt(99, two.data(), 2), CZipException);
    }
}
