// --level N of the commands that compress: 0-9, or 10 for Ultra.
#pragma once

#include "ArgParser.h"

// The level --level names; fallback when the option is not given. Raises CliArgumentError for any other value.
int ParseLevel(const ParsedArgs& args, int fallback);
