// The self-extractor's terminal: the destination question and the progress bar (stderr, only on a terminal).
#include "SfxTerminal.h"

#include "TerminalText.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

std::string AskDestination(const std::string& defaultFolder)
{
    std::fprintf(stderr, "Extract to [%s]: ", TerminalSafe(defaultFolder).c_str());
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line)) {
        std::fprintf(stderr, "\n");
        line.clear();
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.empty() ? defaultFolder : line;
}

CSfxProgress::CSfxProgress(uint64_t totalBytes) : m_bar(::isatty(STDERR_FILENO) == 1), m_total(totalBytes) {}

CSfxProgress::~CSfxProgress()
{
    ClearLine();
}

void CSfxProgress::StartEntry(const std::string& name)
{
    m_name = TerminalSafe(name);
    m_drawn = -1;
    Draw();
}

bool CSfxProgress::OnProgress(uint64_t step)
{
    m_done += step;
    Draw();
    return true;
}

void CSfxProgress::Draw()
{
    if (!m_bar)
        return;
    const int percent = m_total ? static_cast<int>(std::min<uint64_t>(m_done, m_total) * 100 / m_total) : 100;
    if (percent == m_drawn)
        return;
    m_drawn = percent;
    constexpr int width = 30;
    std::string bar(static_cast<size_t>(percent * width / 100), '#');
    bar.append(static_cast<size_t>(width - percent * width / 100), '.');
    std::string name = m_name;
    if (name.size() > 40) {
        size_t cut = 37;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name = name.substr(0, cut) + "...";
    }
    std::fprintf(stderr, "\r\033[K[%s] %3d%% %s", bar.c_str(), percent, name.c_str());
    std::fflush(stderr);
    m_dirty = true;
}

void CSfxProgress::ClearLine()
{
    if (!m_dirty)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    m_dirty = false;
}
