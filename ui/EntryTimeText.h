// EntryTimeText: an entry's modification time as the contents list and Properties show it.
#pragma once

#include <QString>

#include <ctime>

// "%d %b %Y, %X" in the C locale, local time.
QString EntryTimeText(std::time_t time);
