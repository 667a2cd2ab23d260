// The last ten folders extracted into, newest first, kept in the settings for the Extract wizard's list.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> RecentDestinations();
// Puts folder first (once); the oldest beyond ten go.
void RememberDestination(const std::string& folder);
