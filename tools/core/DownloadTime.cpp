// The download-time calculator: times at the table's connection speeds and at a typed one, and its HTML page.
#include "DownloadTime.h"

#include "HtmlText.h"
#include "OutputGuard.h"
#include "ReportFile.h"
#include "ZipException.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

// Turns a file size into estimated download times and an HTML page showing them. DownloadSeconds
// gives whole seconds and DurationText formats them; SpeedTableTimes runs both over this table,
// and BuildDownloadTimePage relies on its result having the same row order. The page is built as a
// string first and written in a separate step.
const std::array<SpeedRow, kSpeedRowCount> kSpeedTable = {{
    {"9600 bps", 9600},
    {"14.4 Kbps", 14400},
    {"28.8 Kbps", 28800},
    {"33.6 Kbps", 33600},
    {"56 Kbps", 56000},
    {"ISDN (64 Kbps)", 64000},
    {"ISDN (128 Kbps)", 128000},
    {"ASDL (640 Kbps)", 640000},
}};

uint64_t DownloadSeconds(uint64_t fileSize, uint64_t bitsPerSecond)
{
    if (bitsPerSecond == 0)
        throw std::invalid_argument("speed 0");
    // 128 bits: a size in bits does not fit 64 bits from 2 EiB on.
    const unsigned __int128 bits = static_cast<unsigned __int128>(fileSize) * 8;
    // Division drops the fraction: 1,000,000 bytes at 56000 bps are 8,000,000 / 56000 = 142.86, so
    // 142 seconds.
    return static_cast<uint64_t>(bits / bitsPerSecond);
}

std::string DurationText(uint64_t seconds)
{
    // 100000 seconds split into 1 day and 13600 left over, which gives "1 day 03:46:40".
    const uint64_t days = seconds / 86400;
    const uint64_t rest = seconds % 86400;
    // The remainder is under one day, so the hours stay below 24 and the text needs 8 characters
    // and its terminator.
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", static_cast<unsigned>(rest / 3600),
                  static_cast<unsigned>(rest / 60 % 60), static_cast<unsigned>(rest % 60));
    if (days == 0)
        return clock;
    return std::to_string(days) + (days == 1 ? " day " : " days ") + clock;
}

SpeedTimes SpeedTableTimes(uint64_t fileSize)
{
    SpeedTimes times;
    for (size_t r = 0; r < kSpeedRowCount; ++r)
        times[r] = DurationText(DownloadSeconds(fileSize, kSpeedTable[r].bitsPerSecond));
    return times;
}

uint64_t DownloadFileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        CFileException::ThrowErrno(errno, path);
    // stat also succeeds on a folder and reports a size for it, which is no download size, so it
    // is raised as an error.
    if (S_ISDIR(st.st_mode))
        CFileException::ThrowErrno(EISDIR, path);
    return static_cast<uint64_t>(st.st_size);
}

std::string BuildDownloadTimePage(const std::string& path, const std::string& sizeText, const SpeedTimes& times)
{
    const std::string file = HtmlEscape(path);
    const std::string size = HtmlEscape(sizeText);
    std::string page = "<html><head>";
    page += kCharsetMeta;
    page += "<meta name=\"GENERATOR\" content=\"Rare Ve Vez!\"><title>";
    page += file + " - " + size + "</title>";
    page += "</head><body><basefont face=\"Tahoma, Verdana, Arial\" size=\"2\"><b> File : </b>" + file + " - " + size;
    page += "<hr><br><table align=\"center\" border=\"1\" cellspacing=\"0\" width=\"70%\"><tr><th nowrap "
            "BGCOLOR=\"#C0C0C0\"><font size=\"2\">Conn. speed</font></th><th nowrap BGCOLOR=\"#C0C0C0\"><font "
            "size=\"2\">Estim. Download Time</font></th></tr><tr><td nowrap BGCOLOR=\"#E0E0E0\"><center><font "
            "size=\"2\">9600 bps</font></center></td><td><center><font size=\"2\">";
    // Row 0 has its label written out in the markup above, so the loop starts at 1. A change to
    // the first table label must be made there too.
    page += times[0];
    for (size_t r = 1; r < kSpeedRowCount; ++r) {
        // Each pass first closes the row before it; the last row is closed after the loop.
        page += "</font></center></td></tr><tr><td nowrap BGCOLOR=\"#E0E0E0\"><center><font size=\"2\">";
        page += kSpeedTable[r].label;
        page += "</font></center></td><td><center><font size=\"2\">";
        page += times[r];
    }
    page += "</font></center></td></tr></table><br><hr><br>";
    page += "<center><font face=\"Arial Black\" size=5><i>Kestrune</font><font face=\"Arial Black\" size=3> "
            "1.0</i></font><br><font face=\"Tahoma\" size=2><b>";
    page += MakerNoticeHtml();
    page += "</b></font></body></html>";
    return page;
}

void WriteDownloadTimePage(const std::string& outPath, const std::string& page, const std::string& measuredFile)
{
    // This check must come before the report file is opened, because opening empties outPath and
    // would destroy the measured file.
    RefuseOutputOnto(outPath, measuredFile);
    CReportFile file(outPath);
    file.Write(page);
    file.Close();
}
