// Exit statuses of kestrune-cli and the error that ends a command before it could run.
#pragma once

#include "ExitStatus.h"

#include <stdexcept>
#include <string>

// Thrown when a command cannot run at all; main prints the text and exits with exitCannotRun.
class CliUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A CliUsageError about the arguments themselves; main adds the command's usage line.
class CliArgumentError : public CliUsageError {
public:
    using CliUsageError::CliUsageError;
};
