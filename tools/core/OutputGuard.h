// OutputGuard: a tool's output never lands on the archive it reads.
#pragma once

#include <string>

// True when both paths name one existing file, through links or any other path to it.
bool SameFile(const std::string& a, const std::string& b);

// Raises CZipException outputIsInput (naming output) when output names the same file as input, so that
// nothing is written over what the tool reads.
void RefuseOutputOnto(const std::string& output, const std::string& input);
