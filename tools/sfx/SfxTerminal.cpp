// The self-extractor's destination question.
#include "SfxTerminal.h"

#include "TerminalText.h"

#include <cstdio>
#include <iostream>

// Prompts, reads and trims one line, and hands back either that line or the default folder.
std::string AskDestination(const std::string& defaultFolder)
{
    std::fprintf(stderr, "Extract to [%s]: ", TerminalSafe(defaultFolder).c_str());
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line)) {
        std::fprintf(stderr, "\n");
        line.clear();
    }
    // getline drops only the '\n', so a CRLF line still ends in '\r'; a lone "\r" thus counts as
    // empty.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line.empty() ? defaultFolder : line;
}
