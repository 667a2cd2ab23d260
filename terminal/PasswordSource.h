// Where a run's passwords come from: one line of standard input, or the terminal without echo.
#pragma once

#include <optional>
#include <string>

class PasswordSource {
public:
    enum Mode { fromTerminal, fromStdin };
    explicit PasswordSource(Mode mode) : m_mode(mode) {}

    // The password for an entry or item; false when none can be had (no terminal, empty input).
    // Both sources are asked once per command; the answer serves every entry that asks.
    bool Get(const std::string& fileName, std::string& password);
    // The password typed on the terminal was wrong: the next Get asks again, saying the last one was wrong.
    // A line of standard input is read once and kept, as the input has nothing more to say.
    void ForgetTyped()
    {
        if (m_mode == fromTerminal && m_asked) {
            m_asked = false;
            m_wrong = m_password.has_value();
        }
    }

private:
    static std::optional<std::string> ReadStdinLine();
    static std::optional<std::string> AskTerminal(const std::string& fileName, bool afterWrong);

    Mode m_mode;
    bool m_asked = false;
    bool m_wrong = false; // the typed answer was found wrong: the next question says so
    std::optional<std::string> m_password;
};
