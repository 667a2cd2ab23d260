// CancelEvent: the Cancel of a run, set by the window, a terminal's Ctrl-C or a test, polled by the run.
#pragma once

#include <atomic>

// Cancel as an auto-reset event: Signal() sets it, one Poll() consumes it. Lock-free, so a signal handler
// may Signal().
class CancelEvent {
public:
    void Signal() { m_set.store(true); }
    void Reset() { m_set.store(false); }
    bool Poll() { return m_set.exchange(false); }

private:
    std::atomic<bool> m_set{false};
};
