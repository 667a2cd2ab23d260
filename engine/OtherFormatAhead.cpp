// OtherFormatAhead (OtherFormatAhead.h).
#include "OtherFormatAhead.h"

#include "AheadFolder.h"
#include "ExtractTarget.h"
#include "OtherFormat.h"

#include <sys/stat.h>

namespace {

constexpr uint64_t kLargestAhead = 16u << 20; // larger files are written by the run, in pieces
constexpr uint64_t kBudget = 64u << 20;       // written ahead and not yet named

// A mode without the regular-file type bits does not qualify, even if no other flag is set. The
// size limit is inclusive: exactly 16 MiB still passes.
bool PlainFile(const EntryInfo& info)
{
    return !info.isFolder && !info.isSymlink && !info.IsEncrypted() && (info.unixMode & S_IFMT) == S_IFREG &&
           info.uncompressedSize <= kLargestAhead;
}

// Gives one item for each requested index, in the same order, including those that do not qualify.
std::vector<WorkAhead<uint32_t, OwnedFd>::Item> Items(const OtherFormatArchive& archive,
                                                      const std::vector<uint32_t>& indexes)
{
    std::vector<WorkAhead<uint32_t, OwnedFd>::Item> items;
    items.reserve(indexes.size());
    for (const uint32_t index : indexes) {
        // The range check comes first because Info requires an index below Count().
        const bool plain = index < archive.Count() && PlainFile(archive.Info(index));
        items.push_back({index, plain ? archive.Info(index).uncompressedSize : 0, plain, 0});
    }
    return items;
}

} // namespace

// m_folder is declared before m_work, so it is ready when the task copies the shared pointer. The
// archive is captured by reference only. The task's own checks end in nullopt instead of an error,
// which leaves the entry to the run.
OtherFormatAhead::OtherFormatAhead(const OtherFormatArchive& archive, const std::vector<uint32_t>& indexes,
                                   const std::string& destination)
    : m_folder(std::make_shared<AheadFolder>(destination)),
      m_work(Items(archive, indexes),
             [&archive, folder = m_folder](const uint32_t& index) -> std::optional<OwnedFd> {
                 std::vector<uint8_t> data;
                 if (!archive.ReadKept(index, data)) return std::nullopt;
                 const EntryInfo& info = archive.Info(index);
                 if (data.size() != info.uncompressedSize) return std::nullopt; // the run says what is wrong
                 const int dirFd = folder->Fd();
                 const int fd = dirFd < 0 ? -1
                                          : ExtractTarget::WriteUnnamed(dirFd, info.unixMode & 0777, info.modTime,
                                                                        data.data(), data.size());
                 // Covers both a folder without a descriptor and a failed write.
                 if (fd < 0) return std::nullopt;
                 return OwnedFd(fd);
             },
             kBudget)
{
}

OtherFormatAhead::~OtherFormatAhead() = default;

// On an empty result ExtractOther reads the entry itself and writes it through WriteFile.
std::optional<OwnedFd> OtherFormatAhead::Take(uint32_t index) { return m_work.Take(index); }
