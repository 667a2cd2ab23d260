// The self-extractor's terminal: the destination question and the progress bar (stderr, only on a terminal).
#pragma once

#include "ProgressCallback.h"

#include <cstdint>
#include <string>

// Asks on stderr where to extract and reads one line of standard input; empty input or end of input
// takes the default.
std::string AskDestination(const std::string& defaultFolder);

// Byte progress of the whole extraction as a bar with the current entry's name.
class CSfxProgress : public ProgressCallback {
public:
    explicit CSfxProgress(uint64_t totalBytes);
    ~CSfxProgress() override;

    void StartEntry(const std::string& name);
    bool OnProgress(uint64_t step) override;
    // Clears the bar's line so a message starts on a clean line.
    void ClearLine();

private:
    void Draw();

    bool m_bar;
    uint64_t m_total;
    uint64_t m_done = 0;
    int m_drawn = -1;
    std::string m_name;
    bool m_dirty = false;
};
