// SevenZipListing: a 7z (or RAR) archive whose headers are encrypted, so that libarchive cannot even list it:
// listed, and its entries read, through the 7-Zip program (SevenZipTool.h) with the archive's password.
#pragma once

#include "OtherFormat.h"
#include "SevenZipTool.h"

#include <memory>
#include <string>
#include <vector>

class SevenZipListing final : public OtherFormatArchive {
public:
    // Lists the archive open on fd (taken over, closed with the listing) with password. Raises CZipException
    // 110 (no or wrong password), 118 (no 7-Zip program installed), 101 (7-Zip cannot read it).
    static std::unique_ptr<SevenZipListing> Open(const std::string& path, int fd, const std::string& format,
                                                 const std::string& password);
    ~SevenZipListing() override;

    std::string FormatName() const override { return m_format; }
    uint32_t Count() const override { return static_cast<uint32_t>(m_entries.size()); }
    const EntryInfo& Info(uint32_t index) const override { return m_entries[index].info; }
    std::vector<std::string> Warnings() const override { return {}; }
    int Fd() const override { return m_fd; }
    void Read(uint32_t index, const std::string& password, const Sink& sink, ProgressCallback* cb) override;

    // An entry as the engine shows it, from 7-Zip's listing of it.
    static EntryInfo InfoOf(const SevenZipTool::Item& item);

private:
    struct Entry {
        EntryInfo info;
        std::string name; // as 7-Zip lists it, to ask for it again
    };

    SevenZipListing(int fd, std::string format) : m_fd(fd), m_format(std::move(format)) {}

    int m_fd;
    std::string m_format;
    std::vector<Entry> m_entries;
};
