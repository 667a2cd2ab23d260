// What `kestrune --help` and `kestrune --version` print. Both are answered before the toolkit starts, so
// they need no display and open no window.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The usage text or the version line (each ending in a newline) when an argument asks for one, else none.
// arguments: the command line without the program name.
std::optional<std::string> CommandLineInfo(const std::vector<std::string>& arguments);
