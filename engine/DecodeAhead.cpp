// Worker threads decoding a run's entries ahead of it, with bounded memory.
#include "DecodeAhead.h"

#include "EntryDecoder.h"
#include "PreparedFile.h"
#include "ReadWindow.h"
#include "ZipRecords.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

// Decoded bytes that may be held at once; bounds the memory of the run.
constexpr uint64_t kAheadBytes = 64u << 20;

// Entries the workers take: stored or deflated, unencrypted, not folders, and small enough to hold whole
// when their data is kept.
bool Decodable(const CentralRecord& r, bool keepData)
{
    const std::string_view name = r.Name();
    const bool folder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    const bool fits = !keepData || (r.uncompressedSize <= kWholeFileLimit && r.compressedSize <= kWholeFileLimit);
    return !folder && (r.flags & 1) == 0 && (r.method == 0 || r.method == 8) && fits;
}

// Files written ahead hold a descriptor each until the run names them: each counts at least this much of
// the budget, so no more than 256 are open at once, nor more than a quarter of what the process may open.
uint64_t FileCost()
{
    struct rlimit limit;
    uint64_t files = 256;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        files = std::clamp<uint64_t>(limit.rlim_cur / 4, 1, files);
    return kAheadBytes / files;
}

// The queue's items, made as the workers come to them.
WorkAhead<uint32_t, DecodedEntry>::ItemAt Items(const std::vector<CentralRecord>& records,
                                                const std::vector<uint32_t>& indexes, bool keepData, bool toFiles)
{
    const uint64_t fileCost = toFiles ? FileCost() : 0;
    return [&records, &indexes, keepData, toFiles, fileCost](size_t at) -> WorkAhead<uint32_t, DecodedEntry>::Item {
        const uint32_t i = indexes[at];
        const bool ahead = i < records.size() && Decodable(records[i], keepData);
        const uint64_t held = !ahead || !keepData ? 0
                              : toFiles           ? std::max(records[i].uncompressedSize, fileCost)
                                                  : records[i].uncompressedSize;
        return {i, held, ahead, ahead ? records[i].uncompressedSize : 0};
    };
}

// Raised by the sink when the data outgrows the declared size: the run then decodes the entry itself and
// reports what it finds.
struct Outgrown {};

// Each thread working for a run reads through a window of its own: consecutive small entries then cost one
// read per block. A window serves one run only (each run has its own number), so no block outlives a change
// of the archive between runs.
constexpr size_t kWindowBlock = 256u << 10;
std::atomic<uint64_t> runNumbers{0};

ReadWindow& WindowFor(const ArchiveFile& file, uint64_t run)
{
    thread_local std::optional<ReadWindow> window;
    thread_local uint64_t windowRun = 0;
    if (!window || windowRun != run) {
        window.reset();
        window.emplace(file, kWindowBlock);
        windowRun = run;
    }
    return *window;
}

} // namespace

DecodeAhead::DecodeAhead(const ArchiveFile& file, const std::vector<CentralRecord>& records,
                         std::vector<uint32_t> indexes, bool ignoreCrc, bool keepData, FileWriter writeFile,
                         const InflateLimits& limits)
    : m_runWindow(file, kWindowBlock),
      m_ignoreCrc(ignoreCrc),
      m_keepData(keepData),
      m_indexes(std::move(indexes)),
      m_toFiles(writeFile != nullptr),
      m_work(m_indexes.size(), Items(records, m_indexes, keepData, m_toFiles),
             [&file, &records, ignoreCrc, keepData, writeFile = std::move(writeFile), limits,
              run = ++runNumbers](const uint32_t& index) -> std::optional<DecodedEntry> {
                 const CentralRecord& r = records[index];
                 DecodedEntry out;
                 if (keepData) out.data.reserve(static_cast<size_t>(r.uncompressedSize));
                 DecodeRequest req;
                 req.ignoreCrc = ignoreCrc;
                 req.bufferSize = 1 << 20;
                 req.dataEnd = NextLocalHeader(records, index);
                 req.window = &WindowFor(file, run);
                 req.inflateLimits = limits;
                 out.whole = DecodeEntryData(file, r, req, [&out, &r, keepData](const uint8_t* p, size_t n) {
                     if (out.size + n > r.uncompressedSize) throw Outgrown{};
                     out.size += n;
                     if (keepData) out.data.insert(out.data.end(), p, p + n);
                 });
                 if (writeFile && out.whole) {
                     const int fd = writeFile(r, out.data.data(), out.data.size());
                     if (fd >= 0) {
                         out.file = OwnedFd(fd);
                         std::vector<uint8_t>().swap(out.data);
                     }
                 }
                 return out;
             },
             kAheadBytes)
{
}

std::optional<DecodedEntry> DecodeAhead::Take(uint32_t index, bool ignoreCrc, bool needData)
{
    std::optional<DecodedEntry> entry = m_work.Take(index);
    if (ignoreCrc != m_ignoreCrc || (needData && !m_keepData)) return std::nullopt;
    return entry;
}
