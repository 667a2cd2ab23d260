// The two HTML reports byte for byte: the archive's file list and the download-time page.
#include "../core/CoreFixture.h"
#include "ScriptedSeam.h"

#include "ByteSizeText.h"
#include "DownloadTime.h"
#include "HtmlFileList.h"
#include "HtmlText.h"
#include "KestruneDoc.h"
#include "ZipException.h"

#include <cstdlib>
#include <ctime>

namespace {

const std::string F = "<font face=\"Tahoma, Verdana, Arial\" size=2>";
constexpr std::time_t kMade = 1015337251; // 05 Mar 2002, 14:07:31 UTC

std::string ExpectedHeader(const std::string& archive, const std::string& count)
{
    return "<html><head><meta charset=\"utf-8\"><meta name=\"GENERATOR\" content=\"Ravelton 1.4 by Quessa Software\">"
           "<title>Kestrune 1.0 - " + archive + "</title></head><body>" + F + "List of the files contained in the " +
           archive + " archive. Made: 05 Mar 2002, 14:07:31<br>" + F + "File: <b>" + archive + "</b> - <b>  " + count +
           " files  </b>.</font><hr><br><table border=\"1\" cellspacing=\"0\" align=\"CENTER\" width=\"100%\">" + F +
           "<tr><td nowrap BGCOLOR=\"#D8D8D8\">" + F + "<B>File</B></td><td nowrap BGCOLOR=\"#D8D8D8\" "
           "align=\"CENTER\">" + F + "<B>Date - time</B></td><td nowrap BGCOLOR=\"#D8D8D8\" align=\"RIGHT\">" + F +
           "<B>Compr. size</B></td><td nowrap BGCOLOR=\"#D8D8D8\">" + F + "<B>Orig. size</B></td><td nowrap "
           "BGCOLOR=\"#D8D8D8\" align=\"CENTER\">" + F + "<B>Ratio</B></td><td nowrap BGCOLOR=\"#D8D8D8\">" + F +
           "<B>Path</B></td></tr>";
}

std::string ExpectedRow(const std::string& name, const std::string& size, const std::string& ratio,
                        const std::string& folder)
{
    return "<tr><td nowrap>" + F + name + "</td><td nowrap align=\"CENTER\">" + F +
           "01 Jan 2020, 00:00:00</td><td nowrap align=\"CENTER\">" + F + size + "</td><td nowrap align=\"RIGHT\">" +
           F + size + "</td><td nowrap>" + F + ratio + "</td><td nowrap align=\"CENTER\">" + F + folder +
           " </td><td nowrap>" + F + "  </td></tr>";
}

std::string ExpectedFooter()
{
    return "</table></font><br><hr><center><font face=\"Arial Black\" size=5><i>Kestrune</font><font face=\"Arial "
           "Black\" size=3> 1.0</i></font><br><font face=\"Tahoma\" size=2><b>" + MakerNoticeHtml() +
           "</b></font></body></html>";
}

class HtmlFileListTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        // MADE is local time; the entries' DOS times read the same in every zone.
        const char* tz = std::getenv("TZ");
        m_savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    void TearDown() override
    {
        if (m_savedTz)
            ::setenv("TZ", m_savedTz->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        CoreTest::TearDown();
    }

    std::string Report(const std::string& archive)
    {
        CKestruneDoc doc(seam);
        EXPECT_TRUE(doc.OpenArchive(archive));
        const std::string out = Path("list.htm");
        WriteHtmlFileList(doc, out, kMade, ByteSizeText);
        return ReadFile(out);
    }

    ScriptedSeam seam;
    std::optional<std::string> m_savedTz;
};

TEST_F(HtmlFileListTest, FilesGetRowsFoldersCountButGetNone)
{
    const std::string page = Report(MakeZip("r.zip", {{"a.txt", "hello"}, {"docs/b.txt", std::string(1500, 'x')},
                                                      {"docs/", ""}, {"docs/e.txt", ""}}));
    EXPECT_EQ(page, ExpectedHeader("r.zip", "4") + ExpectedRow("a.txt", "5 bytes", "100%", "") +
                        ExpectedRow("b.txt", "1.46 KB", "100%", "docs/") + ExpectedRow("e.txt", "0 bytes", "0%", "docs/") +
                        ExpectedFooter());
}

TEST_F(HtmlFileListTest, EmptyArchiveHasTheHeadAndFooterOnly)
{
    EXPECT_EQ(Report(MakeZip("empty.zip", {})), ExpectedHeader("empty.zip", "0") + ExpectedFooter());
}

TEST_F(HtmlFileListTest, SamePathThreeTimesGivesThreeRowsAndCountsEach)
{
    const std::string page = Report(MakeZip("dup.zip", {{"d.txt", "1"}, {"d.txt", "22"}, {"d.txt", "333"}}));
    EXPECT_EQ(page, ExpectedHeader("dup.zip", "3") + ExpectedRow("d.txt", "1 bytes", "100%", "") +
                        ExpectedRow("d.txt", "2 bytes", "100%", "") + ExpectedRow("d.txt", "3 bytes", "100%", "") +
                        ExpectedFooter());
}

TEST_F(HtmlFileListTest, MarkupInNamesIsWrittenAsText)
{
    const std::string page = Report(MakeZip("a&b.zip", {{"<i>&\"q\"/x<y>.txt", "z"}}));
    EXPECT_EQ(page, ExpectedHeader("a&amp;b.zip", "1") +
                        ExpectedRow("x&lt;y&gt;.txt", "1 bytes", "100%", "&lt;i&gt;&amp;&quot;q&quot;/") +
                        ExpectedFooter());
}

TEST(HtmlFileListRatio, RoundsToWholePercentAndEmptyIsZero)
{
    const struct {
        uint64_t packed, unpacked;
        const char* text;
    } cases[] = {{1000, 3000, "33%"}, {5, 5, "100%"}, {0, 0, "0%"}, {7, 0, "0%"}, {2000, 3000, "67%"},
                 {3000, 1000, "300%"}, {uint64_t{5} << 40, uint64_t{10} << 40, "50%"}};
    for (const auto& c : cases)
        EXPECT_EQ(ReportRatioText(c.packed, c.unpacked), c.text) << c.packed << "/" << c.unpacked;
}

TEST_F(HtmlFileListTest, FileThatCannotBeCreatedRaisesTheStandardFileError)
{
    CKestruneDoc doc(seam);
    ASSERT_TRUE(doc.OpenArchive(MakeZip("r.zip", {{"a.txt", "a"}})));
    const std::string out = Path("missing/list.htm");
    try {
        WriteHtmlFileList(doc, out, kMade, ByteSizeText);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.GetErrorMessage(), out + " was not found.");
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST(DownloadTimeTable, TimesAtEverySpeedTruncateAndKeepTheirDays)
{
    const struct {
        uint64_t size;
        std::array<const char*, kSpeedRowCount> times;
    } cases[] = {
        {0, {"00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}},
        // 9600 bits: one second on the slowest row, under a second (shown as 0) on every faster one.
        {1200, {"00:00:01", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00", "00:00:00"}},
        {1000000, {"00:13:53", "00:09:15", "00:04:37", "00:03:58", "00:02:22", "00:02:05", "00:01:02", "00:00:12"}},
        // 256 MiB: the size in bits no longer fits 32 bits; days are kept.
        {uint64_t{1} << 28,
         {"2 days 14:08:16", "1 day 17:25:30", "20:42:45", "17:45:13", "10:39:07", "09:19:14", "04:39:37", "00:55:55"}},
        {uint64_t{5} << 30,
         {"51 days 18:45:24", "34 days 12:30:16", "17 days 06:15:08", "14 days 19:04:24", "8 days 21:02:38",
          "7 days 18:24:48", "3 days 21:12:24", "18:38:28"}},
    };
    for (const auto& c : cases) {
        const SpeedTimes times = SpeedTableTimes(c.size);
        for (size_t r = 0; r < kSpeedRowCount; ++r)
            EXPECT_EQ(times[r], c.times[r]) << c.size << " bytes, row " << r;
    }
}

TEST(DownloadTimeTable, TypedSpeedOfATenthOfTheBitsTakesTenSeconds)
{
    EXPECT_EQ(DurationText(DownloadSeconds(50000, 40000)), "00:00:10");
    EXPECT_EQ(DurationText(86399), "23:59:59");
    EXPECT_EQ(DurationText(86400), "1 day 00:00:00");
    EXPECT_EQ(DurationText(2 * 86400 + 1), "2 days 00:00:01");
    EXPECT_THROW(DownloadSeconds(1, 0), std::invalid_argument);
}

TEST(DownloadTimePage, EightRowsInTableOrderWithPathAndSizeEscaped)
{
    const SpeedTimes times = SpeedTableTimes(1200);
    const std::string page = BuildDownloadTimePage("/tmp/<b>&\"x\".bin", "1.17 KB <i>", times);
    const std::string file = "/tmp/&lt;b&gt;&amp;&quot;x&quot;.bin - 1.17 KB &lt;i&gt;";
    std::string expected = "<html><head><meta charset=\"utf-8\"><meta name=\"GENERATOR\" content=\"Rare Ve Vez!\"><title>" +
                           file + "</title></head><body><basefont face=\"Tahoma, Verdana, Arial\" size=\"2\"><b> File : "
                           "</b>" + file + "<hr><br><table align=\"center\" border=\"1\" cellspacing=\"0\" width=\"70%\">"
                           "<tr><th nowrap BGCOLOR=\"#C0C0C0\"><font size=\"2\">Conn. speed</font></th><th nowrap "
                           "BGCOLOR=\"#C0C0C0\"><font size=\"2\">Estim. Download Time</font></th></tr>";
    const char* labels[] = {"9600 bps", "14.4 Kbps", "28.8 Kbps", "33.6 Kbps", "56 Kbps", "ISDN (64 Kbps)",
                            "ISDN (128 Kbps)", "ASDL (640 Kbps)"};
    for (size_t r = 0; r < kSpeedRowCount; ++r) {
        if (r > 0)
            expected += "</font></center></td></tr>";
        expected += std::string("<tr><td nowrap BGCOLOR=\"#E0E0E0\"><center><font size=\"2\">") + labels[r] +
                    "</font></center></td><td><center><font size=\"2\">" + (r == 0 ? "00:00:01" : "00:00:00");
    }
    expected += "</font></center></td></tr></table><br><hr><br><center><font face=\"Arial Black\" size=5><i>Kestrune"
                "</font><font face=\"Arial Black\" size=3> 1.0</i></font><br><font face=\"Tahoma\" size=2><b>" +
                MakerNoticeHtml() + "</b></font></body></html>";
    EXPECT_EQ(page, expected);
    EXPECT_EQ(page.find('\n'), std::string::npos);
}

TEST(DownloadTimePage, FileSizeOfAMissingFileIsAFileError)
{
    EXPECT_THROW(DownloadFileSize("/nonexistent/kestrune/file"), CFileException);
}

} // namespace
