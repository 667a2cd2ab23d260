// The Properties dialog's texts: counts, ratio, CRC and attributes.
#include "PropertiesText.h"

#include "ZipEngine.h"

#include <cstdio>
#include <sys/stat.h>

void CPropertiesCounts::Add(const EntryInfo& info)
{
    if (info.isFolder)
        ++folders;
    else
        ++files;
    compressed += info.compressedSize;
    uncompressed += info.uncompressedSize;
}

void CPropertiesCounts::AddIndexes(const CZipEngine& engine, const std::vector<uint32_t>& indexes)
{
    for (uint32_t index : indexes) {
        EntryInfo info;
        if (engine.GetEntryInfo(index, info))
            Add(info);
    }
}

std::string ContainsText(const CPropertiesCounts& counts)
{
    return std::to_string(counts.files) + " Files, " + std::to_string(counts.folders) + " Folders";
}

std::string RatioText(uint64_t compressed, uint64_t uncompressed)
{
    const double ratio = uncompressed == 0 ? 0.0 : double(compressed) * 100.0 / double(uncompressed);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%%", ratio);
    return text;
}

std::string CrcText(uint32_t crc)
{
    char text[32];
    std::snprintf(text, sizeof text, "%#lx", static_cast<unsigned long>(crc));
    return text;
}

std::string ExternalAttributesText(const EntryInfo& info)
{
    std::string text = "----";
    if (info.attributes & attrReadOnly)
        text[0] = 'r';
    if (info.attributes & attrArchive)
        text[1] = 'a';
    if (info.attributes & attrHidden)
        text[2] = 'h';
    if (info.attributes & attrSystem)
        text[3] = 's';
    if (info.unixMode == 0)
        return text;
    const uint32_t mode = info.unixMode;
    char type = '-';
    if (S_ISDIR(mode))
        type = 'd';
    else if (S_ISLNK(mode))
        type = 'l';
    std::string perms(1, type);
    const char letters[] = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        perms += (mode & (0400u >> bit)) ? letters[bit] : '-';
    char octal[16];
    std::snprintf(octal, sizeof octal, " (%04o)", mode & 07777u);
    return text + " " + perms + octal;
}
