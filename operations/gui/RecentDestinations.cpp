/*
 * Keeps a most-recent-first list of folders in QSettings. Remembering a folder removes its earlier
 * entry, puts it in front and trims the tail before saving; reading skips empty entries and
 * applies the same limit again, whatever the settings hold.
 */
#include "RecentDestinations.h"

#include <QSettings>
#include <QStringList>

namespace {

constexpr int kKept = 10;
const char* const kKey = "Extract/Recent Destinations";

} // namespace

std::vector<std::string> RecentDestinations()
{
    std::vector<std::string> out;
    for (const QString& folder : QSettings().value(kKey).toStringList())
        if (!folder.isEmpty() && out.size() < size_t(kKept))
            out.push_back(folder.toStdString());
    return out;
}

void RememberDestination(const std::string& folder)
{
    if (folder.empty())
        return;
    QStringList list = QSettings().value(kKey).toStringList();
    const QString entry = QString::fromStdString(folder);
    list.removeAll(entry);
    list.prepend(entry);
    while (list.size() > kKept)
        list.removeLast();
    QSettings().setValue(kKey, list);
}
