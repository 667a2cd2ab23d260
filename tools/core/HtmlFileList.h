// The HTML file-list report: the open archive's file entries as one HTML page without line breaks.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

class CKestruneDoc;

// A byte count as the short byte-size text ("532 bytes", "1.50 KB").
using ByteSizeFormatter = std::function<std::string(uint64_t)>;

// Writes the report of the document's open archive to outPath, made at the time `made`. The header goes
// out with the first row, then each row as it is built, then the footer. Raises CFileException naming
// outPath when the file cannot be created or written (what was written stays); std::logic_error when
// no archive is open.
void WriteHtmlFileList(CKestruneDoc& doc, const std::string& outPath, std::time_t made,
                       const ByteSizeFormatter& byteSize);

// An entry's ratio column: packed x 100 / unpacked to the nearest whole number and "%"; "0%" for an empty entry.
std::string ReportRatioText(uint64_t packed, uint64_t unpacked);

// The same with the current time and the program's byte-size text.
void WriteHtmlFileList(CKestruneDoc& doc, const std::string& outPath);
