// CEntryLoader: one extraction run on a worker thread, its progress counted from the engine's extract
// steps and a Cancel polled on each of them.
#pragma once

#include "ProgressCallback.h"

#include <atomic>
#include <exception>
#include <functional>
#include <thread>

class CZipEngine;

class CEntryLoader : private ProgressCallback {
public:
    explicit CEntryLoader(CZipEngine& engine) : m_engine(engine) {}
    // Cancels and waits, so the engine is never left to a worker nobody waits for.
    ~CEntryLoader() override;
    CEntryLoader(const CEntryLoader&) = delete;
    CEntryLoader& operator=(const CEntryLoader&) = delete;

    // Runs job on the worker with this loader as the engine's extract callback; ended runs on the worker
    // as its last step. Nothing else may use the engine until Join.
    void Start(std::function<void()> job, std::function<void()> ended);
    // The next extract step aborts the job (the engine raises "Action aborted").
    void Cancel() { m_cancel.store(true); }
    bool Cancelled() const { return m_cancel.load(); }
    bool Ended() const { return m_ended.load(); }
    // Waits for the worker and gives the engine its callback back; then raises what the job raised.
    void Join();
    // Thousandths of the entry extracted so far.
    int Permille() const;

private:
    bool OnProgress(uint64_t step) override;
    void SetTotal(uint64_t total) override;

    CZipEngine& m_engine;
    std::thread m_worker;
    std::exception_ptr m_failure;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_ended{false};
    std::atomic<uint64_t> m_done{0};
    std::atomic<uint64_t> m_total{0};
};
