// CProgressTimer: elapsed and estimated remaining time of a run, and their "h:mm:ss" text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CProgressTimer {
public:
    // Current time in whole seconds; the system clock unless a test supplies its own.
    using Clock = std::function<int64_t()>;

    CProgressTimer();
    explicit CProgressTimer(Clock clock);

    void Start();
    // Records the run's percentage (limited to 0..100); at 100 the clock stops advancing.
    void Update(int percent);
    void Stop();
    int64_t Elapsed();
    int64_t Remaining();
    static std::string Format(int64_t seconds);

    bool Running() const { return m_running != 0; }
    int Percent() const { return m_percent; }

private:
    Clock m_clock;
    int m_running = 0;
    int64_t m_start = 0;
    int64_t m_now = 0;
    int m_percent = 0;
};
