// CTerminalSeam: the document's questions and messages on a terminal: messages go to stderr, questions get "no".
#include "TerminalSeam.h"

#include "PasswordSource.h"
#include "TerminalText.h"

#include <cstdio>

int CTerminalSeam::MessageBox(const std::string& text, const std::string& caption, int buttons, int /*icon*/)
{
    PrintLine(stderr, "kestrune-cli: " + (caption.empty() ? text : caption + ": " + text));
    // Nobody can answer: a question is declined, a plain message acknowledged.
    switch (ButtonSet(buttons)) {
    case buttonsYesNo: return answerNo;
    case buttonsOkCancel:
    case buttonsYesAllNoCancel: return answerCancel;
    default: return answerOk;
    }
}

std::string CTerminalSeam::SaveFileDialog(const std::string&, const std::string&, const std::string&,
                                          const std::string&)
{
    return {};
}

bool CTerminalSeam::AskArchivePassword(const std::string& path, bool afterWrong, std::string& password)
{
    if (!m_passwords)
        return false;
    if (afterWrong)
        m_passwords->ForgetTyped();
    return m_passwords->Get(path, password);
}
