// The user seam of the benchmarks: messages go to stderr and are answered OK, file dialogs are cancelled.
#pragma once

#include "UserSeam.h"

#include <cstdio>
#include <string>

class SilentSeam : public CUserSeam {
public:
    int MessageBox(const std::string& text, const std::string&, int, int) override
    {
        std::fprintf(stderr, "%s\n", text.c_str());
        return answerOk;
    }
    std::string SaveFileDialog(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
};
