// The download-time calculator: times at the table's connection speeds and at a typed one, and its HTML page.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct SpeedRow {
    const char* label;
    uint32_t bitsPerSecond;
};

inline constexpr size_t kSpeedRowCount = 8;
// The speed table in its row order.
extern const std::array<SpeedRow, kSpeedRowCount> kSpeedTable;

using SpeedTimes = std::array<std::string, kSpeedRowCount>;

// Whole seconds to move fileSize bytes at bitsPerSecond (truncated). bitsPerSecond must not be 0.
uint64_t DownloadSeconds(uint64_t fileSize, uint64_t bitsPerSecond);
// "HH:MM:SS"; from one day on the days go in front: "1 day 00:00:05", "12 days 03:04:05".
std::string DurationText(uint64_t seconds);
// The duration text of every row of the speed table.
SpeedTimes SpeedTableTimes(uint64_t fileSize);

// The length of a file on disk; raises CFileException naming the path.
uint64_t DownloadFileSize(const std::string& path);

// The report page for a file's path, its size text (as the user left it) and the table's times.
// The path and size text are escaped, so a file name cannot put markup into the page.
std::string BuildDownloadTimePage(const std::string& path, const std::string& sizeText, const SpeedTimes& times);
// Creates (or empties) outPath and writes the page; raises CFileException naming outPath.
// measuredFile: the file the page is about; a page aimed at it is refused and nothing written.
void WriteDownloadTimePage(const std::string& outPath, const std::string& page, const std::string& measuredFile);
