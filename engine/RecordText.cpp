// Blocks of record text cut from reference-counted chunks aligned to their size: a block's chunk is found
// from the block's address alone, so a record holds one pointer.
#include "RecordText.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr size_t kChunkSize = 256u << 10;

struct alignas(16) ChunkHead {
    std::atomic<uint64_t> refs; // blocks alive in the chunk, plus one while a thread still cuts from it
};

ChunkHead* ChunkOf(const uint8_t* block)
{
    return reinterpret_cast<ChunkHead*>(reinterpret_cast<uintptr_t>(block) & ~static_cast<uintptr_t>(kChunkSize - 1));
}

// A chunk of at least bytes after its head, holding refs references. A block too large for a shared chunk
// gets a chunk of its own: it starts right after the head, so its address still finds the head.
ChunkHead* NewChunk(size_t bytes, uint64_t refs)
{
    const size_t size = (sizeof(ChunkHead) + bytes + kChunkSize - 1) / kChunkSize * kChunkSize;
    void* p = std::aligned_alloc(kChunkSize, size);
    if (!p) throw std::bad_alloc();
    return new (p) ChunkHead{refs};
}

void Unref(ChunkHead* chunk) noexcept
{
    if (chunk->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        chunk->~ChunkHead();
        std::free(chunk);
    }
}

// The chunk this thread cuts blocks from.
struct Cutter {
    ChunkHead* chunk = nullptr;
    size_t used = 0;
    ~Cutter()
    {
        if (chunk) Unref(chunk);
    }
    uint8_t* Cut(size_t n)
    {
        if (n > kChunkSize - sizeof(ChunkHead))
            return reinterpret_cast<uint8_t*>(NewChunk(n, 1) + 1);
        if (!chunk || n > kChunkSize - used) {
            ChunkHead* fresh = NewChunk(kChunkSize - sizeof(ChunkHead), 1);
            if (chunk) Unref(chunk);
            chunk = fresh;
            used = sizeof(ChunkHead);
        }
        chunk->refs.fetch_add(1, std::memory_order_relaxed);
        uint8_t* p = reinterpret_cast<uint8_t*>(chunk) + used;
        used += n;
        return p;
    }
};

size_t VarintSize(uint64_t v)
{
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

uint8_t* PutVarint(uint8_t* p, uint64_t v)
{
    while (v >= 0x80) {
        *p++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<uint8_t>(v);
    return p;
}

uint64_t GetVarint(const uint8_t*& p)
{
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *p++;
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
}

} // namespace

struct RecordText::Parts {
    std::string_view raw, name, extra, comment;
};

RecordText::RecordText(std::string_view raw, std::string_view name, std::string_view extra, std::string_view comment)
{
    const bool sameName = name == raw;
    if (raw.empty() && name.empty() && extra.empty() && comment.empty()) return;
    // The name's length is stored one up, so 0 can say "the same as the stored name".
    const uint64_t nameTag = sameName ? 0 : name.size() + 1;
    const size_t size = VarintSize(raw.size()) + VarintSize(extra.size()) + VarintSize(comment.size()) +
                        VarintSize(nameTag) + raw.size() + extra.size() + comment.size() + (sameName ? 0 : name.size());
    thread_local Cutter cutter;
    uint8_t* p = cutter.Cut(size);
    m_block = p;
    p = PutVarint(p, raw.size());
    p = PutVarint(p, extra.size());
    p = PutVarint(p, comment.size());
    p = PutVarint(p, nameTag);
    for (std::string_view part : {raw, extra, comment, sameName ? std::string_view() : name}) {
        if (!part.empty()) std::memcpy(p, part.data(), part.size());
        p += part.size();
    }
}

RecordText::RecordText(const RecordText& other) noexcept : m_block(other.m_block)
{
    if (m_block) ChunkOf(m_block)->refs.fetch_add(1, std::memory_order_relaxed);
}

RecordText& RecordText::operator=(const RecordText& other) noexcept
{
    if (other.m_block) ChunkOf(other.m_block)->refs.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_block = other.m_block;
    return *this;
}

RecordText& RecordText::operator=(RecordText&& other) noexcept
{
    if (this != &other) {
        Release();
        m_block = other.m_block;
        other.m_block = nullptr;
    }
    return *this;
}

RecordText::~RecordText() { Release(); }

void RecordText::Release() noexcept
{
    if (m_block) Unref(ChunkOf(m_block));
    m_block = nullptr;
}

RecordText::Parts RecordText::Decode() const
{
    if (!m_block) return {};
    const uint8_t* p = m_block;
    const size_t rawLen = GetVarint(p), extraLen = GetVarint(p), commentLen = GetVarint(p);
    const uint64_t nameTag = GetVarint(p);
    const char* c = reinterpret_cast<const char*>(p);
    Parts parts;
    parts.raw = {c, rawLen};
    parts.extra = {c + rawLen, extraLen};
    parts.comment = {c + rawLen + extraLen, commentLen};
    parts.name = nameTag == 0 ? parts.raw : std::string_view(c + rawLen + extraLen + commentLen, nameTag - 1);
    return parts;
}

std::string_view RecordText::Raw() const { return Decode().raw; }
std::string_view RecordText::Name() const { return Decode().name; }
std::string_view RecordText::Extra() const { return Decode().extra; }
std::string_view RecordText::Comment() const { return Decode().comment; }
