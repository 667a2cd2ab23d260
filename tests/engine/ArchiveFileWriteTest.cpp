// Writes in pieces land one after the other from their offset, empty pieces included, and large writes
// (which ask the kernel for early writeback) give back exactly their bytes.
#include "ArchiveFile.h"
#include "TempTree.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>

TEST(ArchiveFileWrite, PiecesLandInOrderFromTheirOffset)
{
    TempDir tmp;
    WriteFile(tmp / "f.bin", std::string(20, '.'));
    ArchiveFile file;
    file.Open(tmp / "f.bin", O_RDWR);
    const std::string head = "HEAD", body = "body-bytes", none;
    file.WriteAt(3, {{head.data(), head.size()}, {none.data(), 0}, {body.data(), body.size()}, {"!", 1}});
    file.WriteAt(25, {{"end", 3}}); // past the end: the gap reads as zeros
    file.Close();
    EXPECT_EQ(ReadFile(tmp / "f.bin"), std::string("...HEADbody-bytes!..") + std::string(5, '\0') + "end");
}

TEST(ArchiveFileWrite, LargeWritesGiveBackTheirBytes)
{
    TempDir tmp;
    std::string big(20u << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 2654435761u >> 24);
    ArchiveFile file;
    file.Open(tmp / "big.bin", O_RDWR | O_CREAT);
    // Pieces of 3 MiB and one of the rest, so the writeback is asked for in the middle of a run of writes.
    uint64_t at = 0;
    while (at < big.size()) {
        const size_t n = std::min<size_t>(3u << 20, big.size() - at);
        file.WriteAt(at, {{big.data() + at, n / 2}, {big.data() + at + n / 2, n - n / 2}});
        at += n;
    }
    file.Sync();
    file.Close();
    EXPECT_TRUE(ReadFile(tmp / "big.bin") == big);
}
