// CTerminalObserver: a run reported on a terminal: a progress bar on stderr (only when it is a terminal),
// messages on stderr, passwords from a PasswordSource.
#include "TerminalObserver.h"

#include "TerminalText.h"
#include "ZipException.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int barWidth = 30;
constexpr size_t actionWidth = 40;
}

CTerminalObserver::CTerminalObserver(PasswordSource* passwords, std::string program)
    : m_passwords(passwords), m_program(std::move(program)), m_bar(::isatty(STDERR_FILENO) == 1)
{
}

CTerminalObserver::~CTerminalObserver()
{
    Finish();
}

void CTerminalObserver::OnStart(int /*upperBound*/)
{
    m_percent = 0;
    m_drawnPercent = -1;
    Draw();
}

void CTerminalObserver::OnStatus(const std::string& actionLine, const std::string& /*folderLine*/)
{
    m_action = actionLine;
    m_drawnPercent = -1;
    Draw();
}

void CTerminalObserver::OnProgress(int percent)
{
    // Runs may report above 100 or repeat a value; the bar shows 0..100 and redraws only on change.
    m_percent = std::clamp(percent, 0, 100);
    if (m_percent != m_drawnPercent)
        Draw();
}

bool CTerminalObserver::AskPassword(const std::string& fileName, std::string& password)
{
    ClearLine();
    if (m_passwords && m_passwords->Get(fileName, password))
        return true;
    m_passwordRefused.push_back(fileName);
    return false;
}

RunObserver::PasswordAnswer CTerminalObserver::AskEntryPassword(const PasswordQuestion& question, std::string& password)
{
    // The typed answer serves the entries after it until one finds it wrong: then the question comes again.
    if (question.wrongPassword && m_passwords)
        m_passwords->ForgetTyped();
    return AskPassword(question.fileName, password) ? PasswordAnswer::given : PasswordAnswer::skip;
}

void CTerminalObserver::ShowMessage(const std::string& text)
{
    ClearLine();
    ++m_messagesShown;
    PrintLine(stderr, m_program + ": " + text);
}

void CTerminalObserver::OnItemEnd(const std::string& /*name*/, ItemEnd end, const std::string& reason)
{
    if (m_passwords && end == ItemEnd::failed && reason == CZipException::ErrorText(CZipException::badPassword))
        m_passwords->ForgetTyped();
}

void CTerminalObserver::Finish()
{
    ClearLine();
}

void CTerminalObserver::Draw()
{
    if (!m_bar)
        return;
    m_drawnPercent = m_percent;
    int filled = m_percent * barWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(barWidth - filled), '.');
    std::string action = TerminalSafe(m_action);
    if (action.size() > actionWidth) {
        // Cut on a UTF-8 character boundary.
        size_t cut = actionWidth - 3;
        while (cut > 0 && (static_cast<unsigned char>(action[cut]) & 0xC0) == 0x80)
            --cut;
        action = action.substr(0, cut) + "...";
    }
    std::fprintf(stderr, "\r\033[K[%s] %3d%% %s", bar.c_str(), m_percent, action.c_str());
    std::fflush(stderr);
    m_lineDirty = true;
}

void CTerminalObserver::ClearLine()
{
    if (!m_lineDirty)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    m_lineDirty = false;
}
