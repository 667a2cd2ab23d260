// WorkAhead: worker threads doing a run's coming items ahead of it, within a memory budget, while the run
// takes the results in its own order. The run keeps its logic (questions, cancel, stop on failure): it
// asks for an item when it reaches it and gets nothing when the item was not worked ahead.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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
        uint64_t work = 0;  // bytes the job goes through beyond its cost (a test's entry, held by no one)
    };
    // The queue's item at a position (0 to count - 1); the same item every time it is asked.
    using ItemAt = std::function<Item(size_t)>;
    // Works one item on a worker thread; empty when it cannot be worked ahead.
    using Job = std::function<std::optional<Result>(const Key&)>;

    // Only the items between the run's position and the workers' are kept: a queue of a million items costs
    // the memory of the few thousand the workers are ahead by.
    WorkAhead(size_t count, ItemAt itemAt, Job job, uint64_t budget)
        : m_count(count), m_itemAt(std::move(itemAt)), m_job(std::move(job)), m_budget(budget)
    {
        const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < threads; ++i) m_workers.emplace_back([this] { Work(); });
    }
    WorkAhead(std::vector<Item> items, Job job, uint64_t budget)
        : WorkAhead(std::make_shared<const std::vector<Item>>(std::move(items)), std::move(job), budget)
    {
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
        const size_t kept = m_base + m_slots.size();
        size_t i = m_consume;
        for (; i < m_count; ++i)
            if (i < kept ? m_slots[i - m_base].key == key : m_itemAt(i).key == key) break;
        if (i == m_count) return std::nullopt;
        for (size_t k = m_consume; k < std::min(i, kept); ++k) Drop(m_slots[k - m_base]);
        m_consume = i + 1;
        if (i >= kept) {
            // The run jumped past every kept item: start the kept ones afresh at i, unless a worker still
            // has one of them (it holds a reference), in which case the items between are kept too.
            TrimPassed();
            if (m_slots.empty()) m_base = i;
        }
        Slot& slot = At(i);
        if (slot.state == State::waiting) { // not started yet: do it here rather than wait
            slot.state = State::working;
            m_held += slot.cost;
            std::vector<Slot*> one{&slot};
            Run(one, lock);
        }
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
        TrimPassed();
        if (m_workersWait > 0 && RoomToWake()) m_room.notify_all();
        return result;
    }

private:
    // The list is in a shared pointer first, so its size is not asked after it has been moved.
    WorkAhead(std::shared_ptr<const std::vector<Item>> list, Job job, uint64_t budget)
        : WorkAhead(list->size(), [list](size_t i) { return (*list)[i]; }, std::move(job), budget)
    {
    }

    enum class State : uint8_t { waiting, working, done, skipped };
    struct Slot {
        Key key;
        uint64_t cost = 0;
        uint64_t weight = 0; // its cost and its work: how much of a worker's batch it fills
        State state = State::waiting;
        bool abandoned = false; // passed over by the run while a worker had it
        std::optional<Result> result;
    };
    // What a result costs beyond its bytes, so that results of no size (a test keeps no data) do not pile
    // up without bound either.
    static constexpr uint64_t kSlotCost = 1024;
    // How far the workers may run ahead of the run, in items, whatever they cost.
    static constexpr size_t kMaxLead = 1u << 14;
    // What a worker claims at a time: many items of little weight (the small entries of a test, small
    // files), a large one alone.
    static constexpr size_t kBatchItems = 64;
    static constexpr uint64_t kBatchCost = 1u << 20;

    // The slot of a queue position at or after the first kept one, made from its item when not kept yet.
    // References stay valid while other slots are added or trimmed (a deque at both ends).
    Slot& At(size_t pos)
    {
        while (m_base + m_slots.size() <= pos) {
            Item item = m_itemAt(m_base + m_slots.size());
            Slot& slot = m_slots.emplace_back();
            slot.key = std::move(item.key);
            slot.cost = item.cost + kSlotCost;
            // Each part bounded, so that a damaged record's claim of 2^64 bytes cannot wrap the sum.
            slot.weight = std::min(slot.cost, kBatchCost) + std::min(item.work, kBatchCost);
            slot.state = item.ahead ? State::waiting : State::skipped;
        }
        return m_slots[pos - m_base];
    }

    // Waiting workers are woken once half the lead and half the budget are free again, not whenever the
    // next item fits: with many workers and items that fill the budget, every item taken woke them all for
    // one of them to find work (a wake-up per item cost more than the items of a test or an extraction).
    // A worker that cannot start yet waits again; one whose item is larger than half the budget starts once
    // nothing is held.
    bool RoomToWake() const
    {
        const size_t lead = m_next > m_consume ? m_next - m_consume : 0;
        return lead <= kMaxLead / 2 && m_held <= m_budget / 2;
    }

    // Lets go of the slots the run has passed, up to the first a worker still has.
    void TrimPassed()
    {
        while (!m_slots.empty() && m_base < m_consume && m_slots.front().state != State::working) {
            m_slots.pop_front();
            ++m_base;
        }
    }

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

    // Works the claimed slots (consecutive, each already counted as working) outside the lock, then hands
    // their results over at once: one lock for many small items, not two per item.
    void Run(std::vector<Slot*>& batch, std::unique_lock<std::mutex>& lock)
    {
        std::vector<std::optional<Result>> results(batch.size());
        lock.unlock();
        for (size_t k = 0; k < batch.size(); ++k) {
            try {
                results[k] = m_job(batch[k]->key);
            } catch (...) {
                // Not worked ahead: the run does the item itself and reports what goes wrong there.
            }
        }
        lock.lock();
        bool dropped = false;
        for (size_t k = 0; k < batch.size(); ++k) {
            Slot& slot = *batch[k];
            if (slot.abandoned || !results[k]) {
                m_held -= slot.cost;
                slot.state = State::skipped;
                dropped = true;
            } else {
                slot.result = std::move(results[k]);
                slot.state = State::done;
            }
        }
        // Only the run waits for a result; only workers wait for room, which a dropped result makes.
        if (m_runWaits) m_done.notify_all();
        if (dropped && m_workersWait > 0) m_room.notify_all();
    }

    // Claims the slot at m_next and, while they are light, waiting, and within the lead and the budget, the
    // ones after it: a worker takes up to kBatchItems items or kBatchCost of their weight at a time.
    void Claim(std::vector<Slot*>& batch)
    {
        batch.clear();
        uint64_t weight = 0;
        for (;;) {
            Slot& slot = At(m_next++);
            slot.state = State::working;
            m_held += slot.cost;
            weight += slot.weight;
            batch.push_back(&slot);
            if (batch.size() >= kBatchItems || weight >= kBatchCost || m_next >= m_count ||
                m_next - m_consume >= kMaxLead)
                return;
            const Slot& next = At(m_next);
            if (next.state != State::waiting || weight + next.weight > kBatchCost || m_held + next.cost > m_budget)
                return;
        }
    }

    void Work()
    {
        std::vector<Slot*> batch;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_next = std::max(m_next, m_consume);
            while (!m_stop && m_next < m_count && m_next - m_consume < kMaxLead && At(m_next).state != State::waiting)
                ++m_next;
            if (m_stop || m_next >= m_count) return;
            // Stay within the budget and the lead, but never hold back when nothing is held (one large item
            // may pass).
            if (m_next - m_consume >= kMaxLead || (m_held > 0 && m_held + At(m_next).cost > m_budget)) {
                ++m_workersWait;
                m_room.wait(lock);
                --m_workersWait;
                continue;
            }
            Claim(batch);
            Run(batch, lock);
        }
    }

    size_t m_count;
    ItemAt m_itemAt;
    Job m_job;
    uint64_t m_budget;
    std::deque<Slot> m_slots; // the queue's positions from m_base on, as far as they were looked at
    size_t m_base = 0;
    size_t m_next = 0;    // next position a worker starts
    size_t m_consume = 0; // next position the run may take
    uint64_t m_held = 0;  // cost of the items worked or being worked and not yet taken
    bool m_stop = false;
    bool m_runWaits = false;  // the run waits for a worker's result
    int m_workersWait = 0;    // workers waiting for room in the budget or the lead
    std::mutex m_mutex;
    std::condition_variable m_done; // a result is ready (the run waits on it)
    std::condition_variable m_room; // the budget has room again, or the queue stops (workers wait on it)
    std::vector<std::thread> m_workers;
};
