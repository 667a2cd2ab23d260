// Text pieces the two HTML reports share: escaping, the report date form and the maker's notice.
#include "HtmlText.h"

#include <cstdio>

#ifndef KESTRUNE_CONTACT_EMAIL
#define KESTRUNE_CONTACT_EMAIL "kestrune@localhost"
#endif

std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string ReportTimeText(std::time_t time)
{
    // Written out by hand rather than through strftime so the user's locale cannot change the month names.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm {};
    if (!localtime_r(&time, &tm))
        tm = std::tm{};
    char text[64];
    std::snprintf(text, sizeof text, "%02d %s %04d, %02d:%02d:%02d", tm.tm_mday, months[tm.tm_mon % 12],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string MakerNoticeHtml()
{
    return "Made with Kestrune, the ZIP archive manager - <a href=\"mailto:" KESTRUNE_CONTACT_EMAIL "\">"
           KESTRUNE_CONTACT_EMAIL "</a>";
}
