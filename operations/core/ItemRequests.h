// Add runs for items picked in a file manager (dropped on the window, named on the command line).
#pragma once

#include "RunRequest.h"

#include <string>
#include <vector>

// One request per folder the items lie in, in the order the folders first appear; each stores its items
// below that folder, so a folder keeps its own name and its tree. paths: absolute.
std::vector<AddRequest> RequestsForItems(CZipEngine* engine, const std::vector<std::string>& paths,
                                         const std::string& intoFolder = {});
