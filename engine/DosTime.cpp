// MS-DOS date and time fields <-> local calendar time.
#include "DosTime.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// mktime of a date and time, clamped into range (a zero date is 1980-01-01, month 13 is December, a day
// past the month's end rolls into the next month); -1 when the time cannot be expressed.
std::time_t LocalTime(uint16_t dosDate, int hour, int minute, int second, std::tm* normalised = nullptr)
{
    std::tm tm{};
    tm.tm_year = 80 + (dosDate >> 9);
    tm.tm_mon = std::clamp((dosDate >> 5) & 0x0F, 1, 12) - 1;
    tm.tm_mday = std::clamp(dosDate & 0x1F, 1, 31);
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (normalised)
        *normalised = tm;
    return t;
}

// The start of a local hour when the whole hour runs at one offset, else -1. glibc's mktime looks at
// /etc/localtime again on every call (a stat each), which dominated listing a million entries; such hours
// are kept per thread instead, in a small table indexed by date and hour, and the minutes and seconds are
// added to the start. An hour that a change of offset cuts or skips (half-hour changes included) is not
// kept: its times go to mktime one by one. The table is emptied when TZ changes.
std::time_t RegularHourStart(uint16_t dosDate, int hour)
{
    struct Slot {
        uint32_t key = UINT32_MAX;
        std::time_t start = 0;
    };
    thread_local Slot slots[256];
    thread_local bool known = false, hadZone = false;
    thread_local std::string zone;
    const char* tz = std::getenv("TZ");
    if (!known || hadZone != (tz != nullptr) || (tz && zone != tz)) {
        known = true;
        hadZone = tz != nullptr;
        zone = tz ? tz : "";
        std::fill(std::begin(slots), std::end(slots), Slot{});
    }
    const uint32_t key = uint32_t(dosDate) << 5 | uint32_t(hour);
    Slot& slot = slots[(key ^ key >> 8) & 0xFF];
    if (slot.key == key)
        return slot.start;
    std::tm start{};
    const std::time_t t = LocalTime(dosDate, hour, 0, 0, &start);
    std::tm last{};
    const std::time_t lastSecond = t + 3599;
    // Regular: the hour's first second is its own (not moved by a gap) and its last one is still in it.
    const bool regular = t != static_cast<std::time_t>(-1) && start.tm_hour == hour && start.tm_min == 0 &&
                         start.tm_sec == 0 && localtime_r(&lastSecond, &last) && last.tm_hour == hour &&
                         last.tm_min == 59 && last.tm_sec == 59;
    if (!regular)
        return -1;
    slot = {key, t};
    return t;
}

} // namespace

std::time_t DosDateTimeToTime(uint16_t dosDate, uint16_t dosTime)
{
    // Out-of-range fields (second 62) are clamped, so a broken record still yields a sane time.
    const int hour = std::min(dosTime >> 11, 23);
    const int minute = std::min((dosTime >> 5) & 0x3F, 59);
    const int second = std::min((dosTime & 0x1F) * 2, 58);
    std::time_t t = RegularHourStart(dosDate, hour);
    if (t != static_cast<std::time_t>(-1))
        return t + minute * 60 + second;
    t = LocalTime(dosDate, hour, minute, second);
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
