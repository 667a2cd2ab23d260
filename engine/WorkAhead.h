// WorkAhead: worker threads doing a run's coming items ahead of it, within a memory budget, while the run
// takes the results in its own order. The run keeps its logic (questions, cancel, stop on failure): it
// asks for an item when it reaches it and gets nothing when the item was not worked ahead.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

template <class Key, class Result>
class WorkAhead {
public:
    struct Item {
        Key key;
        uint64_t cost = 0;  // bytes held while worked and not yet taken
        bool ahead = false; // worked ahead at all (else the run does it the usual way)
    };
    // Works one item on a worker thread; empty when it cannot be worked ahead.
    using Job = std::function<std::optional<Result>(const Key&)>;

    WorkAhead(std::vector<Item> items, Job job, uint64_t budget) : m_job(std::move(job)), m_budget(budget)
    {
        m_slots.reserve(items.size());
        for (auto& item : items) {
            Slot slot;
            slot.key = std::move(item.key);
            slot.cost = item.cost;
            slot.state = item.ahead ? State::waiting : State::skipped;
            m_slots.push_back(std::move(slot));
        }
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { Work(); });
    }

    ~WorkAhead()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (auto& t : m_workers) t.join();
    }
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // The result for key when it is queued at or after the run's position (the items passed over are
    // dropped); waits for its worker, or works it here when none has started it. Empty when key is not
    // queued or was not worked ahead.
    std::optional<Result> Take(const Key& key)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        size_t i = m_consume;
        while (i < m_slots.size() && !(m_slots[i].key == key)) ++i;
        if (i == m_slots.size()) return std::nullopt;
        for (size_t k = m_consume; k < i; ++k) Drop(m_slots[k]);
        m_consume = i + 1;
        Slot& slot = m_slots[i];
        if (slot.state == State::waiting) Run(slot, lock); // not started yet: do it here rather than wait
        if (slot.state == State::working) {
            m_runWaits = true;
            m_done.wait(lock, [&] { return slot.state != State::working; });
            m_runWaits = false;
        }
        std::optional<Result> result;
        if (slot.state == State::done) {
            m_held -= slot.cost;
            result = std::move(slot.result);
        }
        slot.state = State::skipped;
        slot.result.reset();
        if (m_workersWait > 0) m_room.notify_all();
        return result;
    }

private:
    enum class State { waiting, working, done, skipped };
    struct Slot {
        Key key;
        uint64_t cost = 0;
        State state = State::waiting;
        bool abandoned = false; // passed over by the run while a worker had it
        std::optional<Result> result;
    };

    void Drop(Slot& slot)
    {
        if (slot.state == State::working) {
            slot.abandoned = true; // its worker gives the memory back when it finishes
            return;
        }
        if (slot.state == State::done) m_held -= slot.cost;
        slot.state = State::skipped;
        slot.result.reset();
    }

    void Run(Slot& slot, std::unique_lock<std::mutex>& lock)
    {
        slot.state = State::working;
        m_held += slot.cost;
        lock.unlock();
        std::optional<Result> result;
        try {
            result = m_job(slot.key);
        } catch (...) {
            // Not worked ahead: the run does the item itself and reports what goes wrong there.
        }
        lock.lock();
        if (slot.abandoned || !result) {
            m_held -= slot.cost;
            slot.state = State::skipped;
        } else {
            slot.result = std::move(result);
            slot.state = State::done;
        }
        // Only the run waits for a result; only workers wait for room, which a dropped result makes.
        if (m_runWaits) m_done.notify_all();
        if (slot.state == State::skipped && m_workersWait > 0) m_room.notify_all();
    }

    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_next = std::max(m_next, m_consume);
            while (!m_stop && m_next < m_slots.size() && m_slots[m_next].state != State::waiting) ++m_next;
            if (m_stop || m_next >= m_slots.size()) return;
            // Stay within the budget, but never hold back when nothing is held (one large item may pass).
            if (m_held > 0 && m_held + m_slots[m_next].cost > m_budget) {
                ++m_workersWait;
                m_room.wait(lock);
                --m_workersWait;
                continue;
            }
            Run(m_slots[m_next++], lock);
        }
    }

    Job m_job;
    uint64_t m_budget;
    std::vector<Slot> m_slots;
    size_t m_next = 0;    // next slot a worker starts
    size_t m_consume = 0; // next slot the run may take
    uint64_t m_held = 0;  // cost of the items worked or being worked and not yet taken
    bool m_stop = false;
    bool m_runWaits = false;  // the run waits for a worker's result
    int m_workersWait = 0;    // workers waiting for room in the budget
    std::mutex m_mutex;
    std::condition_variable m_done; // a result is ready (the run waits on it)
    std::condition_variable m_room; // the budget has room again, or the queue stops (workers wait on it)
    std::vector<std::thread> m_workers;
};
