// CUserSeam: the one way the headless core asks the user something or tells them something.
// The window answers it with message boxes and file dialogs, kestrune-cli on the terminal, tests by script.
#pragma once

#include <cstdint>
#include <string>

class CUserSeam {
public:
    enum Buttons { buttonsOk = 0, buttonsOkCancel = 1, buttonsYesNo = 4, buttonsYesAllNoCancel = 8 };
    enum Icon { iconExclamation = 0, iconStop = 1, iconWarning = 2, iconQuestion = 3, iconInformation = 4 };
    enum Answer { answerOk = 1, answerCancel = 2, answerYes = 6, answerNo = 7, answerYesToAll = 10 };
    // Added to a button set: Cancel (or No) is the default, for questions whose "yes" cannot be undone.
    static constexpr int defaultDecline = 0x100;

    // The button set of a buttons argument, without the default-button flag.
    static int ButtonSet(int buttons) { return buttons & ~defaultDecline; }

    virtual ~CUserSeam() = default;

    // A modal message; returns one of Answer. caption "" means the application title "Kestrune".
    virtual int MessageBox(const std::string& text, const std::string& caption = {}, int buttons = buttonsOk,
                           int icon = iconExclamation) = 0;

    // A save-type file dialog; returns the chosen path, or "" when cancelled.
    // filter: display name and pattern, each followed by '|' (e.g. "All Files (*.zip)|*.zip|").
    virtual std::string SaveFileDialog(const std::string& title, const std::string& defaultExtension,
                                       const std::string& initialName, const std::string& filter) = 0;
    // While an open reads a whole archive to list it (a compressed tar): done of total bytes of the file.
    // False cancels the open. Called with total 0 once the open ended, however it ended, so whatever shows
    // the progress goes. Nothing is shown by default.
    virtual bool OpenProgress(const std::string& /*path*/, uint64_t /*done*/, uint64_t /*total*/) { return true; }

    // The password of an archive that cannot even be listed without it (a 7z with encrypted names);
    // afterWrong: the last one given did not open it. false when none is given (the default: nobody to ask).
    virtual bool AskArchivePassword(const std::string& /*path*/, bool /*afterWrong*/, std::string& /*password*/)
    {
        return false;
    }
};
