// AddAhead: prepares the coming files of an add run on worker threads while the run writes the archive in
// its own order. The run's logic stays as it was (per-item questions, cancel between items, stop on
// failure); AddFile only takes a file's prepared data when it is the next one queued and unchanged.
#pragma once

#include "PreparedFile.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class AddAhead {
public:
    // paths: the files the run will add, in order; only regular files up to kWholeFileLimit are prepared.
    AddAhead(const std::vector<std::string>& paths, int level);
    ~AddAhead();
    AddAhead(const AddAhead&) = delete;
    AddAhead& operator=(const AddAhead&) = delete;

    // The prepared data for path when it is queued at or after the current position (earlier ones are
    // dropped); waits for a worker or prepares it here. Empty when path is not queued, could not be read
    // ahead, or changed since (the caller then adds it the usual way).
    std::optional<PreparedFile> Take(const std::string& path, const struct stat& now, int level);

private:
    enum class State { waiting, working, done, failed, skipped };
    struct Slot {
        std::string path;
        uint64_t size = 0;
        State state = State::waiting;
        bool abandoned = false; // passed over by the run while a worker had it
        std::optional<PreparedFile> data;
    };

    void Work();
    bool Prepare(size_t index, std::unique_lock<std::mutex>& lock);

    std::vector<Slot> m_slots;
    int m_level;
    size_t m_next = 0;     // next slot a worker starts
    size_t m_consume = 0;  // next slot the run may take
    uint64_t m_inFlight = 0; // bytes of input prepared or being prepared and not yet taken
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::thread> m_workers;
};
