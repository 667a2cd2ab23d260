// Fuzz target: delete one entry (the first input byte picks it) from the archive in the rest of the input,
// then check that nothing else was lost: every other entry that tested good before tests good after, under
// the same name and CRC, and no journal or temporary file is left beside the archive. A broken promise
// aborts, so the fuzzer keeps the input.
#include "FuzzArchive.h"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// One folder for the whole run (on tmpfs when there is one): delete writes beside the archive.
const std::string& Folder()
{
    static const std::string folder = [] {
        char shm[] = "/dev/shm/kestrune-fuzz-XXXXXX";
        char tmp[] = "/tmp/kestrune-fuzz-XXXXXX";
        const char* made = ::mkdtemp(shm);
        if (!made) made = ::mkdtemp(tmp);
        if (!made) std::abort();
        return std::string(made);
    }();
    return folder;
}

std::vector<std::string> FolderEntries()
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(Folder().c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    return names;
}

void Clear()
{
    for (const std::string& name : FolderEntries()) ::unlink((Folder() + "/" + name).c_str());
}

struct Good {
    uint32_t index;
    std::string name;
    uint32_t crc;
};

// The entries that test good, up to the cap.
std::vector<Good> GoodEntries(CZipEngine& engine)
{
    std::vector<Good> good;
    const uint32_t count = std::min(engine.GetEntryCount(), kestrune_fuzz::kEntryCap);
    for (uint32_t i = 0; i < count; ++i) {
        try {
            EntryInfo info;
            if (engine.GetEntryInfo(i, info) && engine.TestEntry(i)) good.push_back({i, info.fileName, info.crc});
        } catch (const CZipException&) {
        } catch (const CFileException&) {
        }
    }
    return good;
}

void Expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "delete lost data: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Clear();
    const std::string path = Folder() + "/a.zip";
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return 0;
        const bool written = size == 1 || ::write(fd, data + 1, size - 1) == static_cast<ssize_t>(size - 1);
        ::close(fd);
        if (!written) return 0;
    }

    std::vector<Good> before;
    uint32_t victim = 0, countBefore = 0;
    bool deleted = false;
    {
        CZipEngine engine;
        try {
            engine.Open(path, CZipEngine::zipOpen);
        } catch (const CZipException&) {
            return 0;
        } catch (const CFileException&) {
            return 0;
        }
        countBefore = engine.GetEntryCount();
        if (countBefore == 0 || countBefore > kestrune_fuzz::kEntryCap) return 0;
        before = GoodEntries(engine);
        victim = data[0] % countBefore;
        try {
            engine.DeleteEntries({victim});
            deleted = true;
            engine.Close();
        } catch (const CZipException&) {
        } catch (const CFileException&) {
        }
    }

    // A failed delete leaves the archive as it was (or, once committed, finishes on this open).
    CZipEngine engine;
    try {
        engine.Open(path, CZipEngine::zipOpen);
    } catch (const CZipException&) {
        Expect(before.empty(), "the archive no longer opens");
        return 0;
    } catch (const CFileException&) {
        Expect(before.empty(), "the archive no longer opens");
        return 0;
    }
    const std::vector<Good> after = GoodEntries(engine);
    const uint32_t countAfter = engine.GetEntryCount();
    engine.Close(CZipEngine::afterAbandon);
    Expect(countAfter == countBefore - 1 || (!deleted && countAfter == countBefore), "entries other than one went");
    // Matched by name and CRC: the rewritten directory may list the entries in another order (the reader
    // orders them by disk and offset, and the disk numbers of a one-file archive are written as 0).
    std::multiset<std::pair<std::string, uint32_t>> found;
    for (const Good& a : after) found.insert({a.name, a.crc});
    for (const Good& g : before) {
        if (countAfter < countBefore && g.index == victim) continue;
        const auto it = found.find({g.name, g.crc});
        Expect(it != found.end(), "an entry that tested good no longer does");
        found.erase(it);
    }
    Expect(FolderEntries() == std::vector<std::string>{"a.zip"}, "a journal or temporary file was left");
    return 0;
}
