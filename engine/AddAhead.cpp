// Worker threads preparing an add run's files ahead of the run, with bounded memory.
#include "AddAhead.h"

#include "ZipException.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

// Input bytes that may be read ahead and held at once; bounds the memory of the run.
constexpr uint64_t kAheadBytes = 64u << 20;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

AddAhead::AddAhead(const std::vector<std::string>& paths, int level) : m_level(level)
{
    m_slots.reserve(paths.size());
    for (const auto& p : paths) {
        Slot slot;
        slot.path = p;
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kWholeFileLimit)
            slot.state = State::skipped;
        else
            slot.size = static_cast<uint64_t>(st.st_size);
        m_slots.push_back(std::move(slot));
    }
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { Work(); });
}

AddAhead::~AddAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (auto& t : m_workers) t.join();
}

bool AddAhead::Prepare(size_t index, std::unique_lock<std::mutex>& lock)
{
    Slot& slot = m_slots[index];
    slot.state = State::working;
    m_inFlight += slot.size;
    const std::string path = slot.path;
    lock.unlock();
    std::optional<PreparedFile> data;
    try {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<uint64_t>(st.st_size) <= kWholeFileLimit)
            data = PrepareFile(path, st, m_level);
    } catch (...) {
        // Not read ahead: AddFile reads it again and reports what goes wrong there.
    }
    lock.lock();
    if (slot.abandoned) {
        m_inFlight -= slot.size;
        slot.state = State::skipped;
    } else {
        slot.data = std::move(data);
        slot.state = slot.data ? State::done : State::failed;
    }
    m_changed.notify_all();
    return true;
}

void AddAhead::Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        while (!m_stop && m_next < m_slots.size() && m_slots[m_next].state != State::waiting) ++m_next;
        if (m_stop || m_next >= m_slots.size()) return;
        // Keep the look-ahead within its memory budget, but never hold back the slot the run waits for.
        if (m_inFlight > 0 && m_inFlight + m_slots[m_next].size > kAheadBytes) {
            m_changed.wait(lock);
            continue;
        }
        Prepare(m_next++, lock);
    }
}

std::optional<PreparedFile> AddAhead::Take(const std::string& path, const struct stat& now, int level)
{
    if (level != m_level) return std::nullopt;
    std::unique_lock<std::mutex> lock(m_mutex);
    size_t i = m_consume;
    while (i < m_slots.size() && m_slots[i].path != path) ++i;
    if (i == m_slots.size()) return std::nullopt;
    // Items the run passed over (a cancelled password prompt) are dropped with what they hold.
    for (size_t k = m_consume; k < i; ++k) {
        Slot& skipped = m_slots[k];
        if (skipped.state == State::working) {
            skipped.abandoned = true; // its worker gives the memory back when it finishes
            continue;
        }
        if (skipped.state == State::done || skipped.state == State::failed) m_inFlight -= skipped.size;
        if (skipped.state == State::waiting) skipped.state = State::skipped;
        skipped.data.reset();
    }
    m_consume = i + 1;
    Slot& slot = m_slots[i];
    if (slot.state == State::waiting) Prepare(i, lock); // not started yet: do it here rather than wait
    m_changed.wait(lock, [&] { return slot.state != State::working; });
    std::optional<PreparedFile> data;
    if (slot.state == State::done || slot.state == State::failed) {
        m_inFlight -= slot.size;
        data = std::move(slot.data);
    }
    slot.state = State::skipped;
    slot.data.reset();
    m_changed.notify_all();
    if (data && !SameFile(data->st, now)) return std::nullopt;
    return data;
}
