// CProgressTimer: the run clock of the progress display.
#include "ProgressTimer.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

CProgressTimer::CProgressTimer() : CProgressTimer([] { return static_cast<int64_t>(std::time(nullptr)); }) {}

CProgressTimer::CProgressTimer(Clock clock) : m_clock(std::move(clock)) {}

void CProgressTimer::Start()
{
    m_percent = 0;
    m_running = 1;
    m_start = m_now = m_clock();
    m_waited = 0;
    m_waitStart = m_start; // a wait that began before the start counts from here
}

void CProgressTimer::Update(int percent)
{
    if (m_running == 1) {
        m_now = m_clock();
        m_percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    }
    if (m_percent == 100)
        m_running = 0;
}

void CProgressTimer::Stop()
{
    if (m_running == 0)
        return;
    m_now = m_clock();
    m_running = 0;
    m_percent = 100;
}

int64_t CProgressTimer::Elapsed()
{
    if (m_running == 1 && m_percent <= 100)
        m_now = m_clock();
    return m_now - m_start;
}

int64_t CProgressTimer::Remaining()
{
    if (m_running == 0)
        return 0;
    const int64_t worked = Elapsed() - Waited();
    if (m_percent == 0 || worked <= 0)
        return 0;
    const double e = static_cast<double>(worked);
    return static_cast<int64_t>(e * (100.0 / m_percent) - e);
}

void CProgressTimer::BeginUserWait()
{
    if (m_waitDepth++ == 0)
        m_waitStart = m_clock();
}

void CProgressTimer::EndUserWait()
{
    if (m_waitDepth == 0)
        return;
    if (m_waitDepth == 1)
        m_waited += WaitInProgress();
    --m_waitDepth;
}

int64_t CProgressTimer::Waited()
{
    return m_waitDepth == 0 ? m_waited : m_waited + WaitInProgress();
}

int64_t CProgressTimer::WaitInProgress()
{
    // A stopped clock stands still, and so does a wait that goes on past the stop.
    const int64_t until = m_running == 1 ? m_clock() : m_now;
    return std::max<int64_t>(0, until - std::max(m_waitStart, m_start));
}

std::string CProgressTimer::Format(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    const long long hours = seconds / 3600;
    const long long minutes = seconds / 60 - hours * 60;
    const long long secs = seconds % 60;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, secs);
    return text;
}
