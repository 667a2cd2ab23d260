// DeflateInPieces (ParallelDeflate.h): the caller reads pieces into free slots and writes finished ones in
// order; the workers deflate whichever piece has waited longest.
#include "ParallelDeflate.h"

#include "ByteBuffer.h"
#include "Codec.h"
#include "DeflateJoin.h"
#include "ZipException.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kBudget = 64 * kMiB;
// Each piece starts without the data before it, which costs about 0.1% of size per 4 MiB piece on text
// against one stream; below 4 MiB the loss grows quickly, so a machine with many processors gives one file
// at most seven of them rather than smaller pieces.
constexpr size_t kMinPiece = 4 * kMiB;
constexpr size_t kMaxPiece = 8 * kMiB;
constexpr unsigned kMaxWorkers = 7;
// Ultra's pieces are smaller: its optimal parsing deflates a few MB a second, and a cancel waits for the
// pieces being deflated.
constexpr size_t kUltraPiece = 2 * kMiB;

struct Slot {
    enum class State { free, queued, working, done };
    uint64_t index = 0; // the piece's number in the input
    ByteBuffer in;
    ByteBuffer out;
    size_t inSize = 0;
    size_t outSize = 0;
    uint32_t crc = 0;
    State state = State::free;
    std::exception_ptr error;
};

class Workers {
public:
    Workers(int level, const PiecePlan& plan) : m_level(level), m_slots(plan.inFlight)
    {
        for (unsigned i = 0; i < plan.workers; ++i) m_threads.emplace_back([this] { Work(); });
    }
    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_queued.notify_all();
        for (auto& t : m_threads) t.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    Slot& At(uint64_t index) { return m_slots[index % m_slots.size()]; }

    void Queue(uint64_t index)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            At(index).state = Slot::State::queued;
            At(index).index = index;
            m_queue.push_back(&At(index));
        }
        m_queued.notify_one();
    }

    // Waits for the piece and returns it, or passes on its worker's failure.
    Slot& Finished(uint64_t index)
    {
        Slot& slot = At(index);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return slot.state == Slot::State::done; });
        slot.state = Slot::State::free;
        if (slot.error) std::rethrow_exception(slot.error);
        return slot;
    }

private:
    void Work()
    {
        for (;;) {
            Slot* slot;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_queued.wait(lock, [&] { return m_stop || !m_queue.empty(); });
                if (m_stop) return;
                slot = m_queue.front();
                m_queue.pop_front();
                slot->state = Slot::State::working;
            }
            try {
                Deflate(*slot);
            } catch (...) {
                slot->error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                slot->state = Slot::State::done;
            }
            m_done.notify_all();
        }
    }

    void Deflate(Slot& s) const
    {
        s.crc = Crc32(0, s.in.data(), s.inSize);
        s.out.resize(DeflateBound(m_level, s.in.size()) + kContinuationRoom);
        const size_t packed = DeflatePiece(m_level, s.index, s.in.data(), s.inSize, s.out.data(), s.out.size());
        s.outSize = packed == 0 ? 0 : MakeContinuable(s.out.data(), packed);
        // The bound always fits and libdeflate writes well-formed streams: either failing is a fault here.
        if (s.outSize == 0) CZipException::Throw(CZipException::internalError);
    }

    const int m_level;
    std::vector<Slot> m_slots;
    std::deque<Slot*> m_queue;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::condition_variable m_done;
    bool m_stop = false;
};

} // namespace

PiecePlan PlanPieces(unsigned processors)
{
    if (processors == 0) processors = std::max(1u, std::thread::hardware_concurrency());
    PiecePlan plan;
    plan.workers = std::min(processors, kMaxWorkers);
    plan.inFlight = plan.workers + 1; // the caller reads or writes one while each worker deflates one
    plan.pieceSize = std::clamp(kBudget / (2 * plan.inFlight), kMinPiece, kMaxPiece);
    return plan;
}

DeflatedStream DeflateInPieces(int level, const PieceReader& read, const PieceWriter& write, const PiecePlan& given)
{
    PiecePlan plan = given;
    if (level >= kLevelUltra) plan.pieceSize = std::min(plan.pieceSize, kUltraPiece);
    Workers workers(level, plan);
    DeflatedStream result;
    uint64_t nextRead = 0, nextWrite = 0;
    bool ended = false;
    for (;;) {
        while (!ended && nextRead - nextWrite < plan.inFlight) {
            Slot& slot = workers.At(nextRead);
            slot.in.resize(plan.pieceSize);
            slot.inSize = read(slot.in.data(), plan.pieceSize);
            ended = slot.inSize < plan.pieceSize;
            if (slot.inSize == 0) break;
            workers.Queue(nextRead++);
        }
        if (nextWrite == nextRead) break;
        Slot& slot = workers.Finished(nextWrite++);
        write(slot.out.data(), slot.outSize, slot.inSize);
        result.crc = static_cast<uint32_t>(crc32_combine(result.crc, slot.crc, static_cast<z_off_t>(slot.inSize)));
        result.plainSize += slot.inSize;
        result.packedSize += slot.outSize;
    }
    uint8_t end[sizeof kFinalEmptyBlock];
    std::copy(std::begin(kFinalEmptyBlock), std::end(kFinalEmptyBlock), end);
    write(end, sizeof end, 0);
    result.packedSize += sizeof end;
    return result;
}
