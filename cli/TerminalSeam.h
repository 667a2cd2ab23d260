// CTerminalSeam: the document's questions and messages on a terminal: messages go to stderr, questions get "no".
#pragma once

#include "UserSeam.h"

class PasswordSource;

class CTerminalSeam : public CUserSeam {
public:
    // Where an archive's password comes from when its names are encrypted; none set: nobody is asked.
    void SetPasswords(PasswordSource* passwords) { m_passwords = passwords; }
    bool AskArchivePassword(const std::string& path, bool afterWrong, std::string& password) override;

    int MessageBox(const std::string& text, const std::string& caption, int buttons, int icon) override;
    // The command line never picks a file interactively.
    std::string SaveFileDialog(const std::string& title, const std::string& defaultExtension,
                               const std::string& initialName, const std::string& filter) override;

private:
    PasswordSource* m_passwords = nullptr;
};
