// MS-DOS date and time fields <-> local calendar time.
#pragma once

#include <cstdint>
#include <ctime>

// The local time a DOS date and time name; fields out of range are clamped (a zero date is 1980-01-01), and
// a time that cannot be expressed at all is 1980-01-01 UTC.
std::time_t DosDateTimeToTime(uint16_t dosDate, uint16_t dosTime);
// The DOS date and time of a moment in local time; odd seconds round down, times outside 1980-2107 clamp.
void TimeToDosDateTime(std::time_t t, uint16_t& dosDate, uint16_t& dosTime);
