// CTerminalObserver: a run reported on a terminal: a progress bar on stderr (only when it is a terminal),
// messages on stderr, passwords from a PasswordSource. kestrune-cli and the self-extractor both use it.
#pragma once

#include "PasswordSource.h"
#include "RunObserver.h"

#include <string>
#include <vector>

class CTerminalObserver : public RunObserver {
public:
    // passwords may be null when the command never needs one. program: the name messages start with.
    explicit CTerminalObserver(PasswordSource* passwords, std::string program = "kestrune-cli");
    ~CTerminalObserver() override;

    void OnStart(int upperBound) override;
    void OnStatus(const std::string& actionLine, const std::string& folderLine) override;
    void OnProgress(int percent) override;
    bool AskPassword(const std::string& fileName, std::string& password) override;
    // The typed answer was wrong: the entry's next question asks on the terminal again, saying so.
    PasswordAnswer AskEntryPassword(const PasswordQuestion& question, std::string& password) override;
    void ShowMessage(const std::string& text) override;
    // A wrong password fails its entry; the next entry that needs one asks again on a terminal.
    void OnItemEnd(const std::string& name, ItemEnd end, const std::string& reason) override;

    // Clears the bar's line so the next output starts on a clean line.
    void Finish();

    // Items the run skipped because no password could be had; the caller reports them as failures.
    const std::vector<std::string>& PasswordRefused() const { return m_passwordRefused; }
    const std::string& Program() const { return m_program; }
    // Messages the run showed (the extract name-and-index message): each means a failure.
    int MessagesShown() const { return m_messagesShown; }

private:
    void Draw();
    void ClearLine();

    PasswordSource* m_passwords;
    std::string m_program;
    bool m_bar;
    int m_percent = 0;
    int m_drawnPercent = -1;
    std::string m_action;
    bool m_lineDirty = false;
    std::vector<std::string> m_passwordRefused;
    int m_messagesShown = 0;
};
