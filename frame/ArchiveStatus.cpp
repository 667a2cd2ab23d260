#include "ArchiveStatus.h"

#include "ByteSizeText.h"

#include <QLocale>

std::string ArchiveStatusText(const std::string& archivePath, uint32_t entries, const CSelectionTotals& selected)
{
    if (archivePath.empty())
        return {};
    const size_t slash = archivePath.rfind('/');
    std::string text = slash == std::string::npos ? archivePath : archivePath.substr(slash + 1);
    const QLocale locale;
    text += ": " + locale.toString(entries).toStdString() + (entries == 1 ? " entry" : " entries");
    if (selected.rows > 0)
        text += "; " + locale.toString(qulonglong(selected.rows)).toStdString() + " selected (" +
                ByteSizeText(selected.bytes) + ")";
    return text;
}
