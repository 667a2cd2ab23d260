// The PPMd var.I model (Dmitry Shkarin's, public domain) as 7-Zip runs it for ZIP entries. Every choice
// here (unit sizes, when free blocks are glued, how memory is won back when it runs out) decides which
// contexts exist and so what the next symbol decodes to: the decoder must make exactly the writer's
// choices. The arena is addressed by 32-bit offsets, 0 standing for none.
#include "PpmdModel.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

constexpr unsigned kMaxFreq = 124;
constexpr uint32_t kUnitSize = 12;
constexpr uint32_t kEmptyNode = 0xFFFFFFFF;
constexpr unsigned kMaxOrder = 16;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinScale = 1u << (kIntBits + kPeriodBits);
constexpr uint32_t kTop = 1u << 24;
constexpr uint32_t kBot = 1u << 15;
constexpr uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
constexpr unsigned kRestart = 0;

uint32_t U2B(uint32_t nu) { return nu * kUnitSize; }
unsigned Mean(unsigned summ) { return (summ + (1u << (kPeriodBits - 2))) >> kPeriodBits; }

// A model that breaks its own invariants (only hostile data could lead there) stops the entry.
[[noreturn]] void Broken() { throw std::runtime_error("the PPMd model broke"); }

} // namespace

void PpmdModel::Free::operator()(uint8_t* p) const { std::free(p); }

PpmdModel::PpmdModel(uint32_t memorySize, unsigned maxOrder, unsigned restoreMethod, ByteIn in)
    : m_size(memorySize), m_alignOffset(4 - (memorySize & 3)), m_maxOrder(maxOrder), m_restoreMethod(restoreMethod),
      m_in(std::move(in))
{
    // Zeroed pages come from the system untouched, so a large model costs only what it uses.
    m_memory.reset(static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(m_alignOffset) + m_size + kUnitSize)));
    if (!m_memory) throw std::bad_alloc();
    m_base = m_memory.get();

    for (unsigned i = 0, k = 0; i < kIndexes; ++i) {
        unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
        do m_units2Index[k++] = static_cast<uint8_t>(i);
        while (--step);
        m_index2Units[i] = static_cast<uint8_t>(k);
    }
    m_ns2BSIndex[0] = 0 << 1;
    m_ns2BSIndex[1] = 1 << 1;
    std::memset(m_ns2BSIndex + 2, 2 << 1, 9);
    std::memset(m_ns2BSIndex + 11, 3 << 1, 256 - 11);
    unsigned i = 0;
    for (; i < 5; ++i) m_ns2Index[i] = static_cast<uint8_t>(i);
    for (unsigned m = i, k = 1; i < 260; ++i) {
        m_ns2Index[i] = static_cast<uint8_t>(m);
        if (--k == 0) k = (++m) - 4;
    }

    RestartModel();
    m_dummySee.shift = kPeriodBits;
    m_dummySee.summ = 0;
    m_dummySee.count = 64;
}

PpmdModel::~PpmdModel() = default;

uint16_t PpmdModel::Get16(uint32_t at) const
{
    return static_cast<uint16_t>(m_base[at] | m_base[at + 1] << 8);
}

void PpmdModel::Set16(uint32_t at, uint32_t v)
{
    m_base[at] = static_cast<uint8_t>(v);
    m_base[at + 1] = static_cast<uint8_t>(v >> 8);
}

uint32_t PpmdModel::Get32(uint32_t at) const { return Get16(at) | static_cast<uint32_t>(Get16(at + 2)) << 16; }

void PpmdModel::Set32(uint32_t at, uint32_t v)
{
    Set16(at, v & 0xFFFF);
    Set16(at + 2, v >> 16);
}

void PpmdModel::CopyState(uint32_t to, uint32_t from) { std::memmove(m_base + to, m_base + from, 6); }

void PpmdModel::SwapStates(uint32_t a, uint32_t b)
{
    uint8_t t[6];
    std::memcpy(t, m_base + a, 6);
    std::memmove(m_base + a, m_base + b, 6);
    std::memcpy(m_base + b, t, 6);
}

// ---- Sub-allocator. A free block starts with a node: stamp, next free block, size in units. ----

void PpmdModel::InsertNode(uint32_t node, unsigned index)
{
    Set32(node, kEmptyNode);
    Set32(node + 4, m_freeList[index]);
    Set32(node + 8, I2U(index));
    m_freeList[index] = node;
    ++m_stamps[index];
}

uint32_t PpmdModel::RemoveNode(unsigned index)
{
    const uint32_t node = m_freeList[index];
    m_freeList[index] = Get32(node + 4);
    --m_stamps[index];
    return node;
}

void PpmdModel::SplitBlock(uint32_t block, unsigned oldIndex, unsigned newIndex)
{
    const unsigned nu = I2U(oldIndex) - I2U(newIndex);
    block += U2B(I2U(newIndex));
    unsigned i = U2I(nu);
    if (I2U(i) != nu) {
        const unsigned k = I2U(--i);
        InsertNode(block + U2B(k), nu - k - 1);
    }
    InsertNode(block, i);
}

void PpmdModel::GlueFreeBlocks()
{
    // The free blocks are chained through their next fields into one list, neighbours merged into the
    // first; the head lives in a slot of its own, offset 0 standing for it.
    uint32_t head = 0;
    uint32_t prevSlot = UINT32_MAX; // UINT32_MAX: head, else the offset of a next field
    const auto setPrev = [&](uint32_t v) {
        if (prevSlot == UINT32_MAX) head = v;
        else Set32(prevSlot, v);
    };
    m_glueCount = 1 << 13;
    std::memset(m_stamps, 0, sizeof m_stamps);
    // The order-0 context is always at the top unit, so no guard is needed at the end; blocks up to
    // LoUnit can be free, so one is needed there.
    if (m_loUnit != m_hiUnit) Set32(m_loUnit, 0);

    for (unsigned i = 0; i < kIndexes; ++i) {
        uint32_t next = m_freeList[i];
        m_freeList[i] = 0;
        while (next != 0) {
            const uint32_t node = next;
            if (Get32(node + 8) != 0) {
                setPrev(next);
                prevSlot = node + 4;
                for (;;) {
                    const uint32_t node2 = node + U2B(Get32(node + 8));
                    if (Get32(node2) != kEmptyNode) break;
                    Set32(node + 8, Get32(node + 8) + Get32(node2 + 8));
                    Set32(node2 + 8, 0);
                }
            }
            next = Get32(node + 4);
        }
    }
    setPrev(0);

    while (head != 0) {
        uint32_t node = head;
        head = Get32(node + 4);
        unsigned nu = Get32(node + 8);
        if (nu == 0) continue;
        for (; nu > 128; nu -= 128, node += U2B(128)) InsertNode(node, kIndexes - 1);
        unsigned i = U2I(nu);
        if (I2U(i) != nu) {
            const unsigned k = I2U(--i);
            InsertNode(node + U2B(k), nu - k - 1);
        }
        InsertNode(node, i);
    }
}

uint32_t PpmdModel::AllocUnitsRare(unsigned index)
{
    if (m_glueCount == 0) {
        GlueFreeBlocks();
        if (m_freeList[index] != 0) return RemoveNode(index);
    }
    unsigned i = index;
    do {
        if (++i == kIndexes) {
            const uint32_t numBytes = U2B(I2U(index));
            --m_glueCount;
            if (m_unitsStart - m_text > numBytes) return m_unitsStart -= numBytes;
            return 0;
        }
    } while (m_freeList[i] == 0);
    const uint32_t block = RemoveNode(i);
    SplitBlock(block, i, index);
    return block;
}

uint32_t PpmdModel::AllocUnits(unsigned index)
{
    if (m_freeList[index] != 0) return RemoveNode(index);
    const uint32_t numBytes = U2B(I2U(index));
    if (numBytes <= m_hiUnit - m_loUnit) {
        const uint32_t block = m_loUnit;
        m_loUnit += numBytes;
        return block;
    }
    return AllocUnitsRare(index);
}

uint32_t PpmdModel::AllocContext()
{
    if (m_hiUnit != m_loUnit) return m_hiUnit -= kUnitSize;
    if (m_freeList[0] != 0) return RemoveNode(0);
    return AllocUnitsRare(0);
}

uint32_t PpmdModel::ShrinkUnits(uint32_t block, unsigned oldNU, unsigned newNU)
{
    const unsigned i0 = U2I(oldNU), i1 = U2I(newNU);
    if (i0 == i1) return block;
    if (m_freeList[i1] != 0) {
        const uint32_t moved = RemoveNode(i1);
        std::memmove(m_base + moved, m_base + block, U2B(newNU));
        InsertNode(block, i0);
        return moved;
    }
    SplitBlock(block, i0, i1);
    return block;
}

void PpmdModel::SpecialFreeUnit(uint32_t block)
{
    if (block != m_unitsStart) InsertNode(block, 0);
    else m_unitsStart += kUnitSize;
}

uint32_t PpmdModel::MoveUnitsUp(uint32_t block, unsigned nu)
{
    const unsigned index = U2I(nu);
    if (block > m_unitsStart + 16 * 1024 || block > m_freeList[index]) return block;
    const uint32_t moved = RemoveNode(index);
    std::memmove(m_base + moved, m_base + block, U2B(nu));
    if (block != m_unitsStart) InsertNode(block, index);
    else m_unitsStart += U2B(I2U(index));
    return moved;
}

void PpmdModel::ExpandTextArea()
{
    uint32_t count[kIndexes] = {};
    if (m_loUnit != m_hiUnit) Set32(m_loUnit, 0);
    uint32_t node = m_unitsStart;
    while (Get32(node) == kEmptyNode) {
        Set32(node, 0);
        ++count[U2I(Get32(node + 8))];
        node += U2B(Get32(node + 8));
    }
    m_unitsStart = node;

    // Drop the blocks now in the text area from their lists (their stamps were cleared above).
    for (unsigned i = 0; i < kIndexes; ++i) {
        uint32_t slot = UINT32_MAX; // UINT32_MAX: the list's head, else the offset of a next field
        const auto get = [&]() { return slot == UINT32_MAX ? m_freeList[i] : Get32(slot); };
        const auto set = [&](uint32_t v) {
            if (slot == UINT32_MAX) m_freeList[i] = v;
            else Set32(slot, v);
        };
        while (count[i] != 0) {
            uint32_t n = get();
            while (Get32(n) == 0) {
                set(Get32(n + 4));
                n = get();
                --m_stamps[i];
                if (--count[i] == 0) break;
            }
            slot = n + 4;
        }
    }
}

uint32_t PpmdModel::UsedMemory() const
{
    uint32_t units = 0;
    for (unsigned i = 0; i < kIndexes; ++i) units += m_stamps[i] * I2U(i);
    return m_size - (m_hiUnit - m_loUnit) - (m_unitsStart - m_text) - U2B(units);
}

// ---- The model ----

void PpmdModel::RestartModel()
{
    std::memset(m_freeList, 0, sizeof m_freeList);
    std::memset(m_stamps, 0, sizeof m_stamps);
    m_text = m_alignOffset;
    m_hiUnit = m_text + m_size;
    m_loUnit = m_unitsStart = m_hiUnit - m_size / 8 / kUnitSize * 7 * kUnitSize;
    m_glueCount = 0;

    m_orderFall = m_maxOrder;
    m_runLength = m_initRL = -static_cast<int32_t>(m_maxOrder < 12 ? m_maxOrder : 12) - 1;
    m_prevSuccess = 0;

    m_minContext = m_maxContext = (m_hiUnit -= kUnitSize);
    SetSuffix(m_minContext, 0);
    NumStats(m_minContext) = 255;
    Flags(m_minContext) = 0;
    SetSummFreq(m_minContext, 256 + 1);
    m_foundState = m_loUnit;
    m_loUnit += U2B(256 / 2);
    SetStats(m_minContext, m_foundState);
    for (unsigned i = 0; i < 256; ++i) {
        const uint32_t s = m_foundState + i * 6;
        Symbol(s) = static_cast<uint8_t>(i);
        Freq(s) = 1;
        SetSuccessor(s, 0);
    }

    for (unsigned i = 0, m = 0; m < 25; ++m) {
        while (m_ns2Index[i] == m) ++i;
        for (unsigned k = 0; k < 8; ++k) {
            const auto v = static_cast<uint16_t>(kBinScale - kInitBinEsc[k] / (i + 1));
            for (unsigned r = 0; r < 64; r += 8) m_binSumm[m][k + r] = v;
        }
    }
    for (unsigned i = 0, m = 0; m < 24; ++m) {
        while (m_ns2Index[i + 3] == m + 3) ++i;
        for (unsigned k = 0; k < 32; ++k) {
            See& s = m_see[m][k];
            s.shift = kPeriodBits - 4;
            s.summ = static_cast<uint16_t>((2 * i + 5) << s.shift);
            s.count = 7;
        }
    }
}

void PpmdModel::Refresh(uint32_t c, unsigned oldNU, unsigned scale)
{
    unsigned i = NumStats(c);
    uint32_t s = ShrinkUnits(Stats(c), oldNU, (i + 2) >> 1);
    SetStats(c, s);
    unsigned flags = (Flags(c) & (0x10 + 0x04 * scale)) + 0x08 * (Symbol(s) >= 0x40);
    uint32_t escFreq = SummFreq(c) - Freq(s);
    Freq(s) = static_cast<uint8_t>((Freq(s) + scale) >> scale);
    uint32_t sumFreq = Freq(s);
    do {
        s += 6;
        escFreq -= Freq(s);
        Freq(s) = static_cast<uint8_t>((Freq(s) + scale) >> scale);
        sumFreq += Freq(s);
        flags |= 0x08 * (Symbol(s) >= 0x40);
    } while (--i);
    SetSummFreq(c, sumFreq + ((escFreq + scale) >> scale));
    Flags(c) = static_cast<uint8_t>(flags);
}

uint32_t PpmdModel::CutOff(uint32_t c, unsigned order)
{
    if (NumStats(c) == 0) {
        const uint32_t s = OneState(c);
        if (Successor(s) >= m_unitsStart) {
            if (order < m_maxOrder) SetSuccessor(s, CutOff(Successor(s), order + 1));
            else SetSuccessor(s, 0);
            if (Successor(s) || order <= 9) return c;
        }
        SpecialFreeUnit(c);
        return 0;
    }
    const unsigned units = (static_cast<unsigned>(NumStats(c)) + 2) >> 1;
    SetStats(c, MoveUnitsUp(Stats(c), units));
    int i = NumStats(c);
    for (int k = i; k >= 0; --k) {
        const uint32_t s = Stats(c) + static_cast<uint32_t>(k) * 6;
        if (Successor(s) < m_unitsStart) {
            const uint32_t s2 = Stats(c) + static_cast<uint32_t>(i--) * 6;
            SetSuccessor(s, 0);
            SwapStates(s, s2);
        } else if (order < m_maxOrder) {
            SetSuccessor(s, CutOff(Successor(s), order + 1));
        } else {
            SetSuccessor(s, 0);
        }
    }
    if (i != NumStats(c) && order) {
        NumStats(c) = static_cast<uint8_t>(i);
        const uint32_t s = Stats(c);
        if (i < 0) {
            FreeUnits(s, units);
            SpecialFreeUnit(c);
            return 0;
        }
        if (i == 0) {
            Flags(c) = static_cast<uint8_t>((Flags(c) & 0x10) + 0x08 * (Symbol(s) >= 0x40));
            CopyState(OneState(c), s);
            FreeUnits(s, units);
            Freq(OneState(c)) = static_cast<uint8_t>((Freq(OneState(c)) + 11u) >> 3);
        } else {
            Refresh(c, units, SummFreq(c) > 16 * static_cast<unsigned>(i));
        }
    }
    return c;
}

void PpmdModel::RestoreModel(uint32_t c1)
{
    m_text = m_alignOffset;
    uint32_t c = m_maxContext;
    for (; c != c1; c = Suffix(c)) {
        if (--NumStats(c) == 0) {
            const uint32_t s = Stats(c);
            Flags(c) = static_cast<uint8_t>((Flags(c) & 0x10) + 0x08 * (Symbol(s) >= 0x40));
            CopyState(OneState(c), s);
            SpecialFreeUnit(s);
            Freq(OneState(c)) = static_cast<uint8_t>((Freq(OneState(c)) + 11u) >> 3);
        } else {
            Refresh(c, (NumStats(c) + 3u) >> 1, 0);
        }
    }
    for (; c != m_minContext; c = Suffix(c)) {
        if (NumStats(c) == 0) {
            Freq(OneState(c)) = static_cast<uint8_t>(Freq(OneState(c)) - (Freq(OneState(c)) >> 1));
        } else {
            SetSummFreq(c, SummFreq(c) + 4u);
            if (SummFreq(c) > 128 + 4u * NumStats(c)) Refresh(c, (NumStats(c) + 2u) >> 1, 1);
        }
    }
    if (m_restoreMethod == kRestart || UsedMemory() < (m_size >> 1)) {
        RestartModel();
        return;
    }
    while (Suffix(m_maxContext)) m_maxContext = Suffix(m_maxContext);
    do {
        CutOff(m_maxContext, 0);
        ExpandTextArea();
    } while (UsedMemory() > 3 * (m_size >> 2));
    m_glueCount = 0;
    m_orderFall = m_maxOrder;
}

uint32_t PpmdModel::CreateSuccessors(bool skip, uint32_t s1, uint32_t c)
{
    const uint32_t upBranch = Successor(m_foundState);
    uint32_t ps[kMaxOrder + 1];
    unsigned numPs = 0;
    if (!skip) ps[numPs++] = m_foundState;
    const uint8_t foundSymbol = Symbol(m_foundState);
    while (Suffix(c)) {
        c = Suffix(c);
        uint32_t s;
        if (s1) {
            s = s1;
            s1 = 0;
        } else if (NumStats(c) != 0) {
            for (s = Stats(c); Symbol(s) != foundSymbol; s += 6) {
            }
            if (Freq(s) < kMaxFreq - 9) {
                ++Freq(s);
                SetSummFreq(c, SummFreq(c) + 1u);
            }
        } else {
            s = OneState(c);
            Freq(s) = static_cast<uint8_t>(Freq(s) + ((NumStats(Suffix(c)) == 0) & (Freq(s) < 24)));
        }
        const uint32_t successor = Successor(s);
        if (successor != upBranch) {
            c = successor;
            if (numPs == 0) return c;
            break;
        }
        if (numPs > kMaxOrder) Broken();
        ps[numPs++] = s;
    }

    const uint8_t upSymbol = Byte(upBranch);
    uint8_t upFreq;
    const uint8_t flags = static_cast<uint8_t>(0x10 * (foundSymbol >= 0x40) + 0x08 * (upSymbol >= 0x40));
    if (NumStats(c) == 0) {
        upFreq = Freq(OneState(c));
    } else {
        uint32_t s = Stats(c);
        for (; Symbol(s) != upSymbol; s += 6) {
        }
        const uint32_t cf = Freq(s) - 1u;
        const uint32_t s0 = SummFreq(c) - NumStats(c) - cf;
        upFreq = static_cast<uint8_t>(1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((cf + 2 * s0 - 3) / s0)));
    }
    do {
        const uint32_t c1 = AllocContext();
        if (!c1) return 0;
        NumStats(c1) = 0;
        Flags(c1) = flags;
        Symbol(OneState(c1)) = upSymbol;
        Freq(OneState(c1)) = upFreq;
        SetSuccessor(OneState(c1), upBranch + 1);
        SetSuffix(c1, c);
        SetSuccessor(ps[--numPs], c1);
        c = c1;
    } while (numPs != 0);
    return c;
}

uint32_t PpmdModel::ReduceOrder(uint32_t s1, uint32_t c)
{
    uint32_t s = 0;
    const uint32_t c1 = c;
    const uint32_t upBranch = m_text;
    const uint8_t foundSymbol = Symbol(m_foundState);
    SetSuccessor(m_foundState, upBranch);
    ++m_orderFall;
    for (;;) {
        if (s1) {
            c = Suffix(c);
            s = s1;
            s1 = 0;
        } else {
            if (!Suffix(c)) return c;
            c = Suffix(c);
            if (NumStats(c)) {
                for (s = Stats(c); Symbol(s) != foundSymbol; s += 6) {
                }
                if (Freq(s) < kMaxFreq - 9) {
                    Freq(s) = static_cast<uint8_t>(Freq(s) + 2);
                    SetSummFreq(c, SummFreq(c) + 2u);
                }
            } else {
                s = OneState(c);
                Freq(s) = static_cast<uint8_t>(Freq(s) + (Freq(s) < 32));
            }
        }
        if (Successor(s)) break;
        SetSuccessor(s, upBranch);
        ++m_orderFall;
    }
    if (Successor(s) <= upBranch) {
        const uint32_t s2 = m_foundState;
        m_foundState = s;
        const uint32_t successor = CreateSuccessors(false, 0, c);
        SetSuccessor(s, successor);
        m_foundState = s2;
    }
    if (m_orderFall == 1 && c1 == m_maxContext) {
        SetSuccessor(m_foundState, Successor(s));
        --m_text;
    }
    return Successor(s);
}

void PpmdModel::UpdateModel()
{
    uint32_t fSuccessor = Successor(m_foundState);
    const unsigned fFreq = Freq(m_foundState);
    const uint8_t fSymbol = Symbol(m_foundState);
    uint32_t s = 0;

    if (fFreq < kMaxFreq / 4 && Suffix(m_minContext) != 0) {
        const uint32_t c = Suffix(m_minContext);
        if (NumStats(c) == 0) {
            s = OneState(c);
            if (Freq(s) < 32) ++Freq(s);
        } else {
            s = Stats(c);
            if (Symbol(s) != fSymbol) {
                do s += 6;
                while (Symbol(s) != fSymbol);
                if (Freq(s) >= Freq(s - 6)) {
                    SwapStates(s, s - 6);
                    s -= 6;
                }
            }
            if (Freq(s) < kMaxFreq - 9) {
                Freq(s) = static_cast<uint8_t>(Freq(s) + 2);
                SetSummFreq(c, SummFreq(c) + 2u);
            }
        }
    }

    uint32_t c = m_maxContext;
    if (m_orderFall == 0 && fSuccessor) {
        const uint32_t cs = CreateSuccessors(true, s, m_minContext);
        if (cs == 0) {
            SetSuccessor(m_foundState, 0);
            RestoreModel(c);
        } else {
            SetSuccessor(m_foundState, cs);
            m_maxContext = cs;
        }
        return;
    }

    Byte(m_text++) = fSymbol;
    uint32_t successor = m_text;
    if (m_text >= m_unitsStart) {
        RestoreModel(c);
        return;
    }

    if (!fSuccessor) {
        const uint32_t cs = ReduceOrder(s, m_minContext);
        if (cs == 0) {
            RestoreModel(c);
            return;
        }
        fSuccessor = cs;
    } else if (fSuccessor < m_unitsStart) {
        const uint32_t cs = CreateSuccessors(false, s, m_minContext);
        if (cs == 0) {
            RestoreModel(c);
            return;
        }
        fSuccessor = cs;
    }

    if (--m_orderFall == 0) {
        successor = fSuccessor;
        m_text -= (m_maxContext != m_minContext);
    }

    const unsigned ns = NumStats(m_minContext);
    const uint32_t s0 = SummFreq(m_minContext) - ns - fFreq;
    const uint8_t flag = static_cast<uint8_t>(0x08 * (fSymbol >= 0x40));

    for (; c != m_minContext; c = Suffix(c)) {
        const unsigned ns1 = NumStats(c);
        if (ns1 != 0) {
            if ((ns1 & 1) != 0) {
                // The statistics grow by one unit.
                const unsigned oldNU = (ns1 + 1) >> 1;
                const unsigned i = U2I(oldNU);
                if (i != U2I(oldNU + 1)) {
                    const uint32_t block = AllocUnits(i + 1);
                    if (!block) {
                        RestoreModel(c);
                        return;
                    }
                    const uint32_t old = Stats(c);
                    std::memmove(m_base + block, m_base + old, U2B(oldNU));
                    InsertNode(old, i);
                    SetStats(c, block);
                }
            }
            SetSummFreq(c, SummFreq(c) + (3 * ns1 + 1 < ns));
        } else {
            const uint32_t s2 = AllocUnits(0);
            if (!s2) {
                RestoreModel(c);
                return;
            }
            CopyState(s2, OneState(c));
            SetStats(c, s2);
            if (Freq(s2) < kMaxFreq / 4 - 1) Freq(s2) = static_cast<uint8_t>(Freq(s2) << 1);
            else Freq(s2) = kMaxFreq - 4;
            SetSummFreq(c, Freq(s2) + m_initEsc + (ns > 2));
        }
        uint32_t cf = 2 * fFreq * (SummFreq(c) + 6u);
        const uint32_t sf = s0 + SummFreq(c);
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            SetSummFreq(c, SummFreq(c) + 4u);
        } else {
            cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
            SetSummFreq(c, SummFreq(c) + cf);
        }
        const uint32_t s2 = Stats(c) + (ns1 + 1) * 6;
        SetSuccessor(s2, successor);
        Symbol(s2) = fSymbol;
        Freq(s2) = static_cast<uint8_t>(cf);
        Flags(c) |= flag;
        NumStats(c) = static_cast<uint8_t>(ns1 + 1);
    }
    m_maxContext = m_minContext = fSuccessor;
}

void PpmdModel::Rescale()
{
    const uint32_t stats = Stats(m_minContext);
    uint32_t s = m_foundState;
    {
        uint8_t tmp[6];
        std::memcpy(tmp, m_base + s, 6);
        for (; s != stats; s -= 6) CopyState(s, s - 6);
        std::memcpy(m_base + s, tmp, 6);
    }
    uint32_t escFreq = SummFreq(m_minContext) - Freq(s);
    Freq(s) = static_cast<uint8_t>(Freq(s) + 4);
    const unsigned adder = m_orderFall != 0;
    Freq(s) = static_cast<uint8_t>((Freq(s) + adder) >> 1);
    uint32_t sumFreq = Freq(s);

    unsigned i = NumStats(m_minContext);
    do {
        s += 6;
        escFreq -= Freq(s);
        Freq(s) = static_cast<uint8_t>((Freq(s) + adder) >> 1);
        sumFreq += Freq(s);
        if (Freq(s) > Freq(s - 6)) {
            uint32_t s1 = s;
            uint8_t tmp[6];
            std::memcpy(tmp, m_base + s1, 6);
            do CopyState(s1, s1 - 6);
            while ((s1 -= 6) != stats && tmp[1] > Freq(s1 - 6));
            std::memcpy(m_base + s1, tmp, 6);
        }
    } while (--i);

    if (Freq(s) == 0) {
        const unsigned numStats = NumStats(m_minContext);
        do ++i;
        while (Freq(s -= 6) == 0);
        escFreq += i;
        NumStats(m_minContext) = static_cast<uint8_t>(NumStats(m_minContext) - i);
        if (NumStats(m_minContext) == 0) {
            uint8_t tmp[6];
            std::memcpy(tmp, m_base + stats, 6);
            tmp[1] = static_cast<uint8_t>((2 * tmp[1] + escFreq - 1) / escFreq);
            if (tmp[1] > kMaxFreq / 3) tmp[1] = kMaxFreq / 3;
            InsertNode(stats, U2I((numStats + 2) >> 1));
            Flags(m_minContext) = static_cast<uint8_t>((Flags(m_minContext) & 0x10) + 0x08 * (tmp[0] >= 0x40));
            m_foundState = OneState(m_minContext);
            std::memcpy(m_base + m_foundState, tmp, 6);
            return;
        }
        const unsigned n0 = (numStats + 2) >> 1;
        const unsigned n1 = (NumStats(m_minContext) + 2u) >> 1;
        if (n0 != n1) SetStats(m_minContext, ShrinkUnits(stats, n0, n1));
        Flags(m_minContext) &= ~0x08;
        uint32_t t = Stats(m_minContext);
        Flags(m_minContext) |= 0x08 * (Symbol(t) >= 0x40);
        i = NumStats(m_minContext);
        do {
            t += 6;
            Flags(m_minContext) |= 0x08 * (Symbol(t) >= 0x40);
        } while (--i);
    }
    SetSummFreq(m_minContext, sumFreq + escFreq - (escFreq >> 1));
    Flags(m_minContext) |= 0x4;
    m_foundState = Stats(m_minContext);
}

PpmdModel::See* PpmdModel::MakeEscFreq(unsigned numMasked, uint32_t& escFreq)
{
    const unsigned ns = NumStats(m_minContext);
    if (ns == 0xFF) {
        escFreq = 1;
        return &m_dummySee;
    }
    See* see = m_see[m_ns2Index[ns + 2] - 3] + (SummFreq(m_minContext) > 11 * (ns + 1)) +
               2 * (2 * ns < static_cast<unsigned>(NumStats(Suffix(m_minContext))) + numMasked) + Flags(m_minContext);
    const unsigned r = see->summ >> see->shift;
    see->summ = static_cast<uint16_t>(see->summ - r);
    escFreq = r + (r == 0);
    return see;
}

void PpmdModel::NextContext()
{
    const uint32_t c = Successor(m_foundState);
    if (m_orderFall == 0 && c >= m_unitsStart) {
        m_minContext = m_maxContext = c;
    } else {
        UpdateModel();
        m_minContext = m_maxContext;
    }
}

void PpmdModel::Update1()
{
    uint32_t s = m_foundState;
    Freq(s) = static_cast<uint8_t>(Freq(s) + 4);
    SetSummFreq(m_minContext, SummFreq(m_minContext) + 4u);
    if (Freq(s) > Freq(s - 6)) {
        SwapStates(s, s - 6);
        m_foundState = s -= 6;
        if (Freq(s) > kMaxFreq) Rescale();
    }
    NextContext();
}

void PpmdModel::Update1First()
{
    m_prevSuccess = 2u * Freq(m_foundState) >= SummFreq(m_minContext);
    m_runLength += static_cast<int32_t>(m_prevSuccess);
    SetSummFreq(m_minContext, SummFreq(m_minContext) + 4u);
    Freq(m_foundState) = static_cast<uint8_t>(Freq(m_foundState) + 4);
    if (Freq(m_foundState) > kMaxFreq) Rescale();
    NextContext();
}

void PpmdModel::UpdateBin()
{
    Freq(m_foundState) = static_cast<uint8_t>(Freq(m_foundState) + (Freq(m_foundState) < 196));
    m_prevSuccess = 1;
    ++m_runLength;
    NextContext();
}

void PpmdModel::Update2()
{
    SetSummFreq(m_minContext, SummFreq(m_minContext) + 4u);
    Freq(m_foundState) = static_cast<uint8_t>(Freq(m_foundState) + 4);
    if (Freq(m_foundState) > kMaxFreq) Rescale();
    m_runLength = m_initRL;
    UpdateModel();
    m_minContext = m_maxContext;
}

// ---- Range decoder (Subbotin's carry-less coder) and symbol decoding ----

bool PpmdModel::Start()
{
    m_low = 0;
    m_range = 0xFFFFFFFF;
    m_code = 0;
    for (int i = 0; i < 4; ++i) m_code = m_code << 8 | m_in();
    return m_code < 0xFFFFFFFF;
}

uint32_t PpmdModel::Threshold(uint32_t total) { return m_code / (m_range /= total); }

void PpmdModel::Decode(uint32_t start, uint32_t size)
{
    start *= m_range;
    m_low += start;
    m_code -= start;
    m_range *= size;
    for (;;) {
        if ((m_low ^ (m_low + m_range)) >= kTop) {
            if (m_range >= kBot) break;
            m_range = (0 - m_low) & (kBot - 1);
        }
        m_code = m_code << 8 | m_in();
        m_range <<= 8;
        m_low <<= 8;
    }
}

int PpmdModel::DecodeSymbol()
{
    int8_t mask[256];
    if (NumStats(m_minContext) != 0) {
        uint32_t s = Stats(m_minContext);
        const uint32_t total = SummFreq(m_minContext);
        const uint32_t count = Threshold(total);
        uint32_t hiCnt = Freq(s);
        if (count < hiCnt) {
            Decode(0, Freq(s));
            m_foundState = s;
            const uint8_t symbol = Symbol(s);
            Update1First();
            return symbol;
        }
        m_prevSuccess = 0;
        unsigned i = NumStats(m_minContext);
        do {
            s += 6;
            if ((hiCnt += Freq(s)) > count) {
                Decode(hiCnt - Freq(s), Freq(s));
                m_foundState = s;
                const uint8_t symbol = Symbol(s);
                Update1();
                return symbol;
            }
        } while (--i);
        if (count >= total) return -2;
        Decode(hiCnt, total - hiCnt);
        std::memset(mask, -1, sizeof mask);
        mask[Symbol(s)] = 0;
        i = NumStats(m_minContext);
        do {
            s -= 6;
            mask[Symbol(s)] = 0;
        } while (--i);
    } else {
        const uint32_t one = OneState(m_minContext);
        uint16_t& prob = m_binSumm[m_ns2Index[Freq(one) - 1]]
                                  [m_ns2BSIndex[NumStats(Suffix(m_minContext))] + m_prevSuccess + Flags(m_minContext) +
                                   ((m_runLength >> 26) & 0x20)];
        if (m_code / (m_range >>= 14) < prob) {
            Decode(0, prob);
            prob = static_cast<uint16_t>(prob + (1 << kIntBits) - Mean(prob));
            m_foundState = one;
            const uint8_t symbol = Symbol(one);
            UpdateBin();
            return symbol;
        }
        Decode(prob, (1 << 14) - prob);
        prob = static_cast<uint16_t>(prob - Mean(prob));
        m_initEsc = kExpEscape[prob >> 10];
        std::memset(mask, -1, sizeof mask);
        mask[Symbol(one)] = 0;
        m_prevSuccess = 0;
    }
    for (;;) {
        uint32_t ps[256];
        const unsigned numMasked = NumStats(m_minContext);
        do {
            ++m_orderFall;
            if (!Suffix(m_minContext)) return -1;
            m_minContext = Suffix(m_minContext);
        } while (NumStats(m_minContext) == numMasked);
        uint32_t hiCnt = 0;
        uint32_t s = Stats(m_minContext);
        unsigned i = 0;
        const unsigned num = NumStats(m_minContext) - numMasked;
        do {
            const int k = mask[Symbol(s)];
            hiCnt += Freq(s) & static_cast<unsigned>(k);
            ps[i] = s;
            s += 6;
            i -= static_cast<unsigned>(k);
        } while (i != num);

        uint32_t freqSum;
        See* see = MakeEscFreq(numMasked, freqSum);
        freqSum += hiCnt;
        const uint32_t count = Threshold(freqSum);
        if (count < hiCnt) {
            unsigned k = 0;
            for (hiCnt = 0; (hiCnt += Freq(ps[k])) <= count; ++k) {
            }
            s = ps[k];
            Decode(hiCnt - Freq(s), Freq(s));
            if (see->shift < kPeriodBits && --see->count == 0) {
                see->summ = static_cast<uint16_t>(see->summ << 1);
                see->count = static_cast<uint8_t>(3 << see->shift++);
            }
            m_foundState = s;
            const uint8_t symbol = Symbol(s);
            Update2();
            return symbol;
        }
        if (count >= freqSum) return -2;
        Decode(hiCnt, freqSum - hiCnt);
        see->summ = static_cast<uint16_t>(see->summ + freqSum);
        do mask[Symbol(ps[--i])] = 0;
        while (i != 0);
    }
}
