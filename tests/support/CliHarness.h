// Running kestrune-cli and the Python peer from tests, and reading what `list` prints.
#pragma once

#include "CommandRunner.h"

#include <cstdint>
#include <string>
#include <vector>

// kestrune-cli with the given arguments (the binary the build made).
CommandResult RunCli(const std::vector<std::string>& args, const std::string& stdinText = {});

// python3 -c code, with args as sys.argv[1:].
CommandResult RunPython(const std::string& code, const std::vector<std::string>& args = {});

// One line of `kestrune-cli list`.
struct ListedEntry {
    uint64_t size = 0;
    uint64_t packed = 0;
    uint32_t crc = 0;
    std::string name;
};
// Parses the list output; a malformed line makes the result's `ok` false.
struct ListedArchive {
    bool ok = true;
    std::vector<ListedEntry> entries;
    std::vector<std::string> Names() const;
};
ListedArchive ParseList(const std::string& output);
