// CProgressTimer: the run clock of the progress display.
#include "ProgressTimer.h"

#include <cstdio>
#include <ctime>

CProgressTimer::CProgressTimer() : CProgressTimer([] { return static_cast<int64_t>(std::time(nullptr)); }) {}

CProgressTimer::CProgressTimer(Clock clock) : m_clock(std::move(clock)) {}

void CProgressTimer::Start()
{
    m_percent = 0;
    m_running = 1;
    m_start = m_now = m_clock();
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
    const int64_t e = Elapsed();
    if (m_percent == 0)
        return 0;
    return static_cast<int64_t>(static_cast<double>(e) * (100.0 / m_percent) - static_cast<double>(e));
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
