// The text of the "FAILED" box shown when an archive cannot be opened.
#pragma once

#include <string>

// "CANN'T OPEN FILE", a blank line, the file's path and the reason it failed.
std::string OpenFailureText(const std::string& path, const std::string& reason);
