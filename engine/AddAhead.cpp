// Worker threads preparing an add run's files ahead of the run, with bounded memory.
#include "AddAhead.h"

#include <sys/stat.h>

namespace {

// Input bytes that may be read ahead and held at once; bounds the memory of the run.
constexpr uint64_t kAheadBytes = 64u << 20;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool Preparable(const struct stat& st)
{
    return S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kWholeFileLimit;
}

std::vector<WorkAhead<std::string, PreparedFile>::Item> Items(const std::vector<std::string>& paths,
                                                               const std::vector<uint64_t>& sizes)
{
    std::vector<WorkAhead<std::string, PreparedFile>::Item> items;
    items.reserve(paths.size());
    const bool sized = sizes.size() == paths.size();
    for (size_t i = 0; i < paths.size(); ++i) {
        // A known size only decides the queueing; the worker checks the file itself before reading it.
        if (sized) {
            const bool ahead = sizes[i] <= kWholeFileLimit;
            items.push_back({paths[i], ahead ? sizes[i] : 0, ahead});
            continue;
        }
        struct stat st;
        const bool ahead = ::lstat(paths[i].c_str(), &st) == 0 && Preparable(st);
        items.push_back({paths[i], ahead ? static_cast<uint64_t>(st.st_size) : 0, ahead});
    }
    return items;
}

} // namespace

AddAhead::AddAhead(const std::vector<std::string>& paths, int level, const std::vector<uint64_t>& sizes)
    : m_level(level),
      m_work(Items(paths, sizes),
             [level](const std::string& path) -> std::optional<PreparedFile> {
                 struct stat st;
                 if (::lstat(path.c_str(), &st) != 0 || !Preparable(st)) return std::nullopt;
                 return PrepareFile(path, st, level);
             },
             kAheadBytes)
{
}

std::optional<PreparedFile> AddAhead::Take(const std::string& path, const struct stat& now, int level)
{
    if (level != m_level) return std::nullopt;
    std::optional<PreparedFile> data = m_work.Take(path);
    if (data && !SameFile(data->st, now)) return std::nullopt;
    return data;
}
