// MS-DOS date and time fields <-> local calendar time.
#include "CentralDirectoryReader.h"

#include <algorithm>

std::time_t DosDateTimeToTime(uint16_t dosDate, uint16_t dosTime)
{
    // Out-of-range fields (a zero date, month 13, second 62) are clamped into range, so a broken
    // record still yields a sane time: a zero date is 1980-01-01.
    std::tm tm{};
    tm.tm_year = 80 + (dosDate >> 9);
    tm.tm_mon = std::clamp((dosDate >> 5) & 0x0F, 1, 12) - 1;
    tm.tm_mday = std::clamp(dosDate & 0x1F, 1, 31); // a day past the month's end rolls into the next one
    tm.tm_hour = std::min(dosTime >> 11, 23);
    tm.tm_min = std::min((dosTime >> 5) & 0x3F, 59);
    tm.tm_sec = std::min((dosTime & 0x1F) * 2, 58);
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 315532800 /* 1980-01-01 UTC */ : t;
}

void TimeToDosDateTime(std::time_t t, uint16_t& dosDate, uint16_t& dosTime)
{
    std::tm tm{};
    const bool ok = localtime_r(&t, &tm) != nullptr;
    if (!ok || tm.tm_year < 80) {
        // Before 1980 (or beyond what localtime can express below it): the first DOS date.
        if (!ok && t > 0) {
            dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
            dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        } else {
            dosDate = static_cast<uint16_t>((1 << 5) | 1);
            dosTime = 0;
        }
        return;
    }
    if (tm.tm_year > 80 + 127) {
        dosDate = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        dosTime = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    dosDate = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    // A leap second (60) still fits the 5-bit field as 30.
    dosTime = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}
