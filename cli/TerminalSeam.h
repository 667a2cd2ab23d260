// CTerminalSeam: the document's questions and messages on a terminal: messages go to stderr, questions get "no".
#pragma once

#include "UserSeam.h"

class CTerminalSeam : public CUserSeam {
public:
    int MessageBox(const std::string& text, const std::string& caption, int buttons, int icon) override;
    // The command line never picks a file interactively.
    std::string SaveFileDialog(const std::string& title, const std::string& defaultExtension,
                               const std::string& initialName, const std::string& filter) override;
};
