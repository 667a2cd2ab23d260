// The table of kestrune-cli commands: name, usage, help text, accepted options and the code that runs it.
#pragma once

#include "ArgParser.h"

#include <string>
#include <vector>

struct CliCommand {
    std::string name;
    std::string usage;   // the synopsis lines after "kestrune-cli "
    std::string help;    // what it does and what its options mean
    ArgSpec options;
    int (*run)(const ParsedArgs& args);
};

const std::vector<CliCommand>& CliCommandTable();

// One function per command, each in its own Cmd*.cpp file.
int RunListCommand(const ParsedArgs& args);
int RunTestCommand(const ParsedArgs& args);
int RunExtractCommand(const ParsedArgs& args);
int RunAddCommand(const ParsedArgs& args);
int RunDeleteCommand(const ParsedArgs& args);
int RunCommentCommand(const ParsedArgs& args);
int RunReportCommand(const ParsedArgs& args);
int RunSfxCommand(const ParsedArgs& args);
int RunBackupCommand(const ParsedArgs& args);
int RunConvertCommand(const ParsedArgs& args);
