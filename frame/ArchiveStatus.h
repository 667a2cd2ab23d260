// Which archive the window shows: the status bar's first field (with how many entries it holds and what
// is selected in the list) and the window title.
#pragma once

#include <cstdint>
#include <string>

struct CSelectionTotals {
    size_t rows = 0;     // selected rows (a folder counts once)
    uint64_t bytes = 0;  // the files' sizes, a folder's with everything below it
};

// "photos.zip: 1,204 entries" and, with a selection, "; 3 selected (2.28 MB)"; "" when no archive is open.
// otherFormat names an archive of another format than ZIP, which is only read: "backup.tar.gz: tar (gzip),
// read-only, 12 entries".
std::string ArchiveStatusText(const std::string& archivePath, uint32_t entries, const CSelectionTotals& selected,
                              const std::string& otherFormat = {});

// "photos.zip - Kestrune", "photos.zip [read-only] - Kestrune", "backup.tar.gz [read-only, tar (gzip)] -
// Kestrune" (otherFormat given; always read-only); "Kestrune" when no archive is open.
std::string WindowTitleText(const std::string& archivePath, bool readOnly, const std::string& otherFormat = {});
