// CTerminalSeam: the document's questions and messages on a terminal: messages go to stderr, questions get "no".
#include "TerminalSeam.h"

#include <cstdio>

int CTerminalSeam::MessageBox(const std::string& text, const std::string& caption, int buttons, int /*icon*/)
{
    if (caption.empty())
        std::fprintf(stderr, "kestrune-cli: %s\n", text.c_str());
    else
        std::fprintf(stderr, "kestrune-cli: %s: %s\n", caption.c_str(), text.c_str());
    // Nobody can answer: a question is declined, a plain message acknowledged.
    switch (buttons) {
    case buttonsYesNo: return answerNo;
    case buttonsOkCancel: return answerCancel;
    default: return answerOk;
    }
}

std::string CTerminalSeam::SaveFileDialog(const std::string&, const std::string&, const std::string&,
                                          const std::string&)
{
    return {};
}
