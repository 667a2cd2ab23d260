// Where a run's passwords come from: one line of standard input, or the terminal without echo.
#include "PasswordSource.h"

#include "TerminalText.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

// A failed attempt is remembered like an answer: later entries get false without a new question,
// until ForgetTyped clears m_asked for the terminal.
bool PasswordSource::Get(const std::string& fileName, std::string& password)
{
    if (!m_asked) {
        m_asked = true;
        m_password = m_mode == fromStdin ? ReadStdinLine() : AskTerminal(fileName, m_wrong);
        m_wrong = false;
    }
    if (!m_password)
        return false;
    password = *m_password;
    return true;
}

std::optional<std::string> PasswordSource::ReadStdinLine()
{
    std::string line;
    // End of input means no password, while an empty line counts as an empty one.
    if (!std::getline(std::cin, line) && line.empty())
        return std::nullopt;
    // A line ending in CR LF leaves the CR behind, which would otherwise become part of the
    // password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> PasswordSource::AskTerminal(const std::string& fileName, bool afterWrong)
{
    // Opens the controlling terminal itself, so the question works even when standard input is
    // redirected.
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    std::string prompt = std::string(afterWrong ? "Wrong password. " : "") + "Enter the password for the file " +
                         TerminalSafe(fileName) + ": ";
    (void)!::write(tty, prompt.data(), prompt.size());

    termios saved{};
    bool restore = ::tcgetattr(tty, &saved) == 0;
    if (restore) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // The Enter key's newline is still echoed, so later output starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    std::string line;
    char c;
    bool gotLine = false;
    while (true) {
        ssize_t n = ::read(tty, &c, 1);
        if (n <= 0)
            break;
        if (c == '\n') {
            gotLine = true;
            break;
        }
        line.push_back(c);
    }
    if (restore)
        ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    // Enter alone gives an empty password; input that ends before a character is typed gives none.
    if (!gotLine && line.empty())
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}
