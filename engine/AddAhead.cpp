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

std::vector<WorkAhead<std::string, PreparedFile>::Item> Items(const std::vector<std::string>& paths)
{
    std::vector<WorkAhead<std::string, PreparedFile>::Item> items;
    items.reserve(paths.size());
    for (const auto& p : paths) {
        struct stat st;
        const bool ahead = ::lstat(p.c_str(), &st) == 0 && Preparable(st);
        items.push_back({p, ahead ? static_cast<uint64_t>(st.st_size) : 0, ahead});
    }
    return items;
}

} // namespace

AddAhead::AddAhead(const std::vector<std::string>& paths, int level)
    : m_level(level),
      m_work(Items(paths),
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
