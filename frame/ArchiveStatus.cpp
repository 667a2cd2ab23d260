/*
 * Builds the status bar and window title texts from plain values, keeping no state; both functions
 * return early for an empty path and shorten other paths to the part after the last slash.
 */
#include "ArchiveStatus.h"

#include "ByteSizeText.h"

#include <QLocale>

namespace {

std::string FileNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string ArchiveStatusText(const std::string& archivePath, uint32_t entries, const CSelectionTotals& selected,
                              const std::string& otherFormat)
{
    if (archivePath.empty())
        return {};
    std::string text = FileNameOf(archivePath) + ": ";
    if (!otherFormat.empty())
        text += otherFormat + ", read-only, ";
    // The default locale groups the digits, so the same count may read 1,204 or 1.204.
    const QLocale locale;
    // Zero takes the plural: "0 entries".
    text += locale.toString(entries).toStdString() + (entries == 1 ? " entry" : " entries");
    if (selected.rows > 0)
        text += "; " + locale.toString(qulonglong(selected.rows)).toStdString() + " selected (" +
                ByteSizeText(selected.bytes) + ")";
    return text;
}

std::string WindowTitleText(const std::string& archivePath, bool readOnly, const std::string& otherFormat)
{
    if (archivePath.empty())
        return "Kestrune";
    // Tested before readOnly, which therefore makes no difference once another format is named.
    if (!otherFormat.empty())
        return FileNameOf(archivePath) + " [read-only, " + otherFormat + "] - Kestrune";
    return FileNameOf(archivePath) + (readOnly ? " [read-only]" : "") + " - Kestrune";
}
