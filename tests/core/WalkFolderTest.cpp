// Walking a folder for an add: an item that cannot be looked at does not make the folder itself fail.
#include "TempTree.h"
#include "WalkFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The last name listed cannot be looked at by its path (too long for one); the errno of that look must not
// be taken for the listing's own failure once the listing ends.
TEST(WalkFolder, AnItemsFailedLookIsNotTheFoldersReadError)
{
    TempDir tmp;
    std::string base = tmp.Path();
    while (base.size() < PATH_MAX - 300) {
        base += "/" + std::string(200, 'd');
        ASSERT_EQ(::mkdir(base.c_str(), 0755), 0) << base;
    }
    const std::string name(255, 'f'); // NAME_MAX
    const int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_GT(base.size() + 1 + name.size(), static_cast<size_t>(PATH_MAX));

    std::vector<AddItem> items;
    std::vector<RunFailure> failures;
    WalkFolder(base, items, &failures);
    for (const RunFailure& f : failures)
        EXPECT_TRUE(f.name != base) << "the folder failed: " << f.message;

    // Removed by hand: the path is too long for a removal by path.
    ::unlinkat(dir, name.c_str(), 0);
    ::close(dir);
}
