// Runs a program with arguments, feeds it standard input and captures its output and how it ended.
#pragma once

#include <string>
#include <vector>

struct CommandResult {
    int exitCode = -1;   // the exit status, -1 when ended by a signal
    int signal = 0;      // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;

    bool Exited(int code) const { return signal == 0 && exitCode == code; }
    // One line for assertion messages.
    std::string Describe() const;
};

// argv[0] is looked up on PATH. cwd "" keeps the current folder.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& stdinText = {},
                         const std::string& cwd = {});

// A shell command line (bash -c), for peers driven through pipes.
CommandResult RunShell(const std::string& script, const std::string& cwd = {});

// True when the program is found on PATH.
bool HaveProgram(const std::string& name);
