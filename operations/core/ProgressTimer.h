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
    // Estimated from the time the run worked: time spent waiting on the user is left out of the rate.
    int64_t Remaining();
    // The run waits on the user (a password prompt, a question, a message) from Begin to End. Waits may
    // nest; only the outermost counts. Elapsed still counts them: it is the time since the start.
    void BeginUserWait();
    void EndUserWait();
    // Seconds spent waiting on the user since Start, the wait in progress included.
    int64_t Waited();
    bool WaitingOnUser() const { return m_waitDepth > 0; }
    static std::string Format(int64_t seconds);

    bool Running() const { return m_running != 0; }
    int Percent() const { return m_percent; }

private:
    int64_t WaitInProgress();

    Clock m_clock;
    int m_running = 0;
    int64_t m_start = 0;
    int64_t m_now = 0;
    int m_percent = 0;
    int m_waitDepth = 0;
    int64_t m_waitStart = 0;
    int64_t m_waited = 0; // finished waits
};
