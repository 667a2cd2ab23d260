// Text pieces the two HTML reports share: escaping, the report date form and the maker's notice.
#pragma once

#include <ctime>
#include <string>

// & < > " as character references; every other byte as it is (names are UTF-8).
std::string HtmlEscape(const std::string& text);

// A local time as "%d %b %Y, %X" in the C locale: "05 Mar 2002, 14:07:31", whatever the user's locale.
std::string ReportTimeText(std::time_t time);

// The footer's notice: the maker's words and a link to the contact address, already HTML.
std::string MakerNoticeHtml();

// The encoding declaration put right after "<head>" so browsers read the UTF-8 names as UTF-8.
inline constexpr const char* kCharsetMeta = "<meta charset=\"utf-8\">";
