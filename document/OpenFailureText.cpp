// OpenFailureText: the heading stays first so the box reads the same for every failure.
#include "OpenFailureText.h"

std::string OpenFailureText(const std::string& path, const std::string& reason)
{
    return "CANN'T OPEN FILE\n\n" + path + "\n" + reason;
}
