// The Properties dialog's texts: counts, ratio, CRC and attributes.
#include "PropertiesText.h"

#include "EntryAttributesText.h"
#include "ZipEngine.h"

#include <cstdio>

void CPropertiesCounts::Add(const EntryInfo& info)
{
    if (info.isFolder)
        ++folders;
    else
        ++files;
    // Encrypted folder entries are left out, so that encrypted can be compared with files in
    // EncryptedText.
    if (!info.isFolder && info.IsEncrypted())
        ++encrypted;
    compressed += info.compressedSize;
    uncompressed += info.uncompressedSize;
    if (!info.zipRecord)
        compressedKnown = false;
}

void CPropertiesCounts::AddIndexes(const CZipEngine& engine, const std::vector<uint32_t>& indexes)
{
    for (uint32_t index : indexes) {
        EntryInfo info;
        // An index whose entry cannot be read is skipped and changes no count.
        if (engine.GetEntryInfo(index, info))
            Add(info);
    }
}

std::string ContainsText(const CPropertiesCounts& counts)
{
    return std::to_string(counts.files) + " Files, " + std::to_string(counts.folders) + " Folders";
}

std::string EncryptedText(const CPropertiesCounts& counts)
{
    // Tested before the comparison with files: a selection of folders only has 0 of 0 encrypted
    // and must give "No", not "Yes".
    if (counts.encrypted == 0)
        return "No";
    if (counts.encrypted == counts.files)
        return "Yes";
    return std::to_string(counts.encrypted) + " of " + std::to_string(counts.files) + " Files";
}

std::string RatioText(uint64_t compressed, uint64_t uncompressed)
{
    // An empty file would divide by zero. Otherwise 250 of 1000 bytes gives 25.00%, so a smaller
    // figure means better compression.
    const double ratio = uncompressed == 0 ? 0.0 : double(compressed) * 100.0 / double(uncompressed);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%%", ratio);
    return text;
}

std::string CrcText(uint32_t crc)
{
    char text[32];
    // The cast matches the l in the format, as uint32_t need not be an unsigned long.
    std::snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(crc));
    return text;
}

std::string ExternalAttributesText(const EntryInfo& info)
{
    std::string text = EntryAttributesText(info);
    if (info.unixMode == 0)
        return text;
    char octal[16];
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky:
    // 0100644 becomes 0644.
    std::snprintf(octal, sizeof octal, " (%04o)", info.unixMode & 07777u);
    return text + octal;
}
