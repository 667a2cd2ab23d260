// The HTML file-list report: the open archive's file entries as one HTML page without line breaks.
#include "HtmlFileList.h"

#include "ByteSizeText.h"
#include "HtmlText.h"
#include "KestruneDoc.h"
#include "OutputGuard.h"
#include "ReportFile.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

const char* const kFont = "<font face=\"Tahoma, Verdana, Arial\" size=2>";

std::string AfterLastSlash(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UpToLastSlash(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Header(const std::string& archive, const std::string& made, size_t count)
{
    std::string page = "<html><head>";
    page += kCharsetMeta;
    page += "<meta name=\"GENERATOR\" content=\"Ravelton 1.4 by Quessa Software\"><title>Kestrune 1.0 - " + archive;
    page += "</title></head><body>" + std::string(kFont) + "List of the files contained in the ";
    page += archive + " archive. Made: " + made;
    page += "<br>" + std::string(kFont) + "File: <b>" + archive + "</b> - <b> ";
    page += " " + std::to_string(count) + " files ";
    page += " </b>.</font><hr><br><table border=\"1\" cellspacing=\"0\" align=\"CENTER\" width=\"100%\">";
    page += kFont;
    page += "<tr><td nowrap BGCOLOR=\"#D8D8D8\">" + std::string(kFont) + "<B>File</B></td>";
    page += "<td nowrap BGCOLOR=\"#D8D8D8\" align=\"CENTER\">" + std::string(kFont) + "<B>Date - time</B></td>";
    page += "<td nowrap BGCOLOR=\"#D8D8D8\" align=\"RIGHT\">" + std::string(kFont) + "<B>Compr. size</B></td>";
    page += "<td nowrap BGCOLOR=\"#D8D8D8\">" + std::string(kFont) + "<B>Orig. size</B></td>";
    page += "<td nowrap BGCOLOR=\"#D8D8D8\" align=\"CENTER\">" + std::string(kFont) + "<B>Ratio</B></td>";
    page += "<td nowrap BGCOLOR=\"#D8D8D8\">" + std::string(kFont) + "<B>Path</B></td></tr>";
    return page;
}

void AppendRow(std::string& page, const EntryInfo& info, const ByteSizeFormatter& byteSize)
{
    page += "<tr><td nowrap>" + std::string(kFont);
    page += HtmlEscape(AfterLastSlash(info.fileName)) + "</td><td nowrap align=\"CENTER\">" + kFont;
    page += ReportTimeText(info.modTime) + "</td><td nowrap align=\"CENTER\">" + kFont;
    // An entry of another format has no packed size of its own: its cells stay empty, not 0.
    page += (info.zipRecord ? byteSize(info.compressedSize) : std::string()) + "</td><td nowrap align=\"RIGHT\">" + kFont;
    page += byteSize(info.uncompressedSize) + "</td><td nowrap>" + kFont;
    page += (info.zipRecord ? ReportRatioText(info.compressedSize, info.uncompressedSize) : std::string()) +
            "</td><td nowrap align=\"CENTER\">" + kFont;
    page += HtmlEscape(UpToLastSlash(info.fileName)) + " </td><td nowrap>" + kFont + "  </td></tr>";
}

std::string Footer()
{
    return "</table></font><br><hr><center><font face=\"Arial Black\" size=5><i>Kestrune</font>"
           "<font face=\"Arial Black\" size=3> 1.0</i></font><br><font face=\"Tahoma\" size=2><b>" +
           MakerNoticeHtml() + "</b></font></body></html>";
}

} // namespace

std::string ReportRatioText(uint64_t packed, uint64_t unpacked)
{
    if (unpacked == 0)
        return "0%";
    char text[48];
    std::snprintf(text, sizeof text, "%.0f%%", static_cast<double>(packed) * 100.0 / static_cast<double>(unpacked));
    return text;
}

void WriteHtmlFileList(CKestruneDoc& doc, const std::string& outPath, std::time_t made,
                       const ByteSizeFormatter& byteSize)
{
    if (!doc.Root())
        throw std::logic_error("no archive is open");
    RefuseOutputOnto(outPath, doc.ArchivePath());
    CReportFile file(outPath);

    std::vector<uint32_t> indexes;
    doc.CollectFolderIndexes(indexes, doc.Root());
    const std::string archive = HtmlEscape(AfterLastSlash(doc.ArchivePath()));
    std::string buffer = Header(archive, ReportTimeText(made), indexes.size());

    const CZipEngine& engine = doc.Engine();
    const uint32_t count = engine.GetEntryCount();
    EntryInfo info;
    for (uint32_t i = 0; i < count; ++i) {
        if (!engine.GetEntryInfo(i, info) || info.isFolder)
            continue;
        AppendRow(buffer, info, byteSize);
        file.Write(buffer);
        buffer.clear();
    }
    buffer += Footer();
    file.Write(buffer);
    file.Close();
}

void WriteHtmlFileList(CKestruneDoc& doc, const std::string& outPath)
{
    WriteHtmlFileList(doc, outPath, std::time(nullptr), ByteSizeText);
}
