// Fuzz target: extract every entry to a real folder on disk, then check that nothing changed outside it.
// The destination lies at the bottom of a chain of sentinel folders, each holding a guard file; a write,
// removal, chmod or time change at any level above the destination stops the run as a fault. The first
// input byte picks the password, full paths or bare names, and replacing or keeping existing files.
#include "FuzzArchive.h"
#include "FuzzNames.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kLevels = 6;
const char kGuardText[] = "guard";

struct Level {
    std::string path;
    std::set<std::string> names; // what the folder must hold
    struct stat folder {};
    struct stat guard {};
};

// Where every run extracts, under KESTRUNE_FUZZ_SCRATCH (else the temporary folder), one per process.
struct Scratch {
    std::string root; // the scratch folder itself: holds nothing but this process's base
    std::string base;
    std::string dest;
    std::vector<Level> levels; // base first
};

bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// Removes a tree without following links; folders left without permissions are opened up first.
void RemoveTree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        chmod(path.c_str(), 0700);
        for (const std::string& name : NamesIn(path)) RemoveTree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

void Fault(const std::string& what)
{
    std::fprintf(stderr, "extraction changed something outside its destination: %s\n", what.c_str());
    std::abort();
}

Scratch& TheScratch()
{
    static Scratch* scratch = [] {
        auto* s = new Scratch;
        const char* env = std::getenv("KESTRUNE_FUZZ_SCRATCH");
        s->root = env && *env ? env : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        mkdir(s->root.c_str(), 0700);
        s->base = s->root + "/kestrune-fuzz-extract-" + std::to_string(getpid());
        RemoveTree(s->base);
        std::string path = s->base;
        for (int i = 0; i <= kLevels; ++i) {
            if (i > 0) path += "/s" + std::to_string(i);
            mkdir(path.c_str(), 0755);
            const std::string guard = path + "/guard";
            if (FILE* f = std::fopen(guard.c_str(), "w")) {
                std::fputs(kGuardText, f);
                std::fclose(f);
            }
        }
        s->dest = path + "/dest";
        mkdir(s->dest.c_str(), 0755);
        path = s->base;
        for (int i = 0; i <= kLevels; ++i) {
            if (i > 0) path += "/s" + std::to_string(i);
            Level level;
            level.path = path;
            level.names = {"guard", i < kLevels ? "s" + std::to_string(i + 1) : "dest"};
            stat(path.c_str(), &level.folder);
            stat((path + "/guard").c_str(), &level.guard);
            s->levels.push_back(level);
        }
        std::atexit([] { RemoveTree(TheScratch().base); });
        return s;
    }();
    return *scratch;
}

// Everything above the destination as it was set up; the destination emptied for the next input.
void CheckAndEmpty(Scratch& s)
{
    for (const std::string& name : NamesIn(s.root))
        if (name.rfind("kestrune-fuzz-extract-", 0) != 0) Fault("new in the scratch folder: " + name);
    for (const Level& level : s.levels) {
        struct stat folder, guard;
        if (NamesIn(level.path) != level.names) Fault("the contents of " + level.path);
        if (stat(level.path.c_str(), &folder) != 0 || !SameState(folder, level.folder))
            Fault("mode or time of " + level.path);
        if (lstat((level.path + "/guard").c_str(), &guard) != 0 || !SameState(guard, level.guard))
            Fault(level.path + "/guard");
    }
    struct stat dest;
    if (lstat(s.dest.c_str(), &dest) != 0 || !S_ISDIR(dest.st_mode)) Fault("the destination itself");
    for (const std::string& name : NamesIn(s.dest)) RemoveTree(s.dest + "/" + name);
    chmod(s.dest.c_str(), 0755);
}

} // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    return kestrune_fuzz::MutateWithHostileNames(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    Scratch& scratch = TheScratch();
    kestrune_fuzz::MemoryArchive file(data + 1, size - 1);
    if (!file.Ok()) return 0;
    const bool fullPath = (data[0] & 0x10) == 0;
    const bool keep = (data[0] & 0x20) != 0;
    {
        CZipEngine engine;
        try {
            engine.Open(file.Path(), CZipEngine::zipOpenReadOnly);
            if (const char* password = kestrune_fuzz::PickPassword(data[0] & 0x0F)) engine.SetPassword(password);
            const uint32_t count = std::min(engine.GetEntryCount(), kestrune_fuzz::kEntryCap);
            for (uint32_t i = 0; i < count; ++i) {
                EntryInfo info;
                // Big entries only cost time on the disk; what matters here is where things are written.
                if (!engine.GetEntryInfo(i, info) || info.uncompressedSize > kestrune_fuzz::kEntryLimit) continue;
                try {
                    if (keep) (void)engine.ExtractEntryKeeping(i, scratch.dest, fullPath);
                    else (void)engine.ExtractEntry(i, scratch.dest, fullPath);
                } catch (const CZipException&) {
                } catch (const CFileException&) {
                }
            }
            engine.ApplyPendingFolderAttributes();
            engine.Close(CZipEngine::afterAbandon);
        } catch (const CZipException&) {
        } catch (const CFileException&) {
        }
    }
    CheckAndEmpty(scratch);
    return 0;
}
