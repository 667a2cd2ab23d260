// The self-extractor's own question on the terminal: where to extract.
#pragma once

#include <string>

// Asks on stderr where to extract and reads one line of standard input; empty input or end of input
// takes the default.
std::string AskDestination(const std::string& defaultFolder);
