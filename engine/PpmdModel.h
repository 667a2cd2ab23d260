// PPMd variant I (revision 1), the model ZIP's method 98 uses: contexts up to order 16 with their symbol
// statistics, secondary escape estimation, and the sub-allocator whose layout the model depends on (a
// successor below the units area is a position in the text area, not a context). Decoding only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class PpmdModel {
public:
    // Takes the next compressed byte; it reports a read past the end itself.
    using ByteIn = std::function<uint8_t()>;

    // memorySize: the model's memory in bytes as the writer chose it (it shapes the model, so it is
    // taken as it is). Throws std::bad_alloc when it cannot be had.
    PpmdModel(uint32_t memorySize, unsigned maxOrder, unsigned restoreMethod, ByteIn in);
    ~PpmdModel();
    PpmdModel(const PpmdModel&) = delete;
    PpmdModel& operator=(const PpmdModel&) = delete;

    // Starts the range decoder on the first four bytes; false when they cannot begin a stream.
    bool Start();
    // The next byte, -1 at the end marker, -2 when the data cannot be decoded.
    int DecodeSymbol();

private:
    struct See {
        uint16_t summ;
        uint8_t shift;
        uint8_t count;
    };
    static constexpr unsigned kIndexes = 38;

    // Fields in the arena, by offset.
    uint8_t& Byte(uint32_t at) { return m_base[at]; }
    uint16_t Get16(uint32_t at) const;
    void Set16(uint32_t at, uint32_t v);
    uint32_t Get32(uint32_t at) const;
    void Set32(uint32_t at, uint32_t v);
    // A state: symbol, frequency, successor (6 bytes).
    uint8_t& Symbol(uint32_t s) { return m_base[s]; }
    uint8_t& Freq(uint32_t s) { return m_base[s + 1]; }
    uint32_t Successor(uint32_t s) const { return Get32(s + 2); }
    void SetSuccessor(uint32_t s, uint32_t v) { Set32(s + 2, v); }
    void CopyState(uint32_t to, uint32_t from);
    void SwapStates(uint32_t a, uint32_t b);
    // A context: number of symbols - 1, flags, total frequency, statistics, suffix (12 bytes). With one
    // symbol, its state lives inside the context from offset 2.
    uint8_t& NumStats(uint32_t c) { return m_base[c]; }
    uint8_t& Flags(uint32_t c) { return m_base[c + 1]; }
    uint16_t SummFreq(uint32_t c) const { return Get16(c + 2); }
    void SetSummFreq(uint32_t c, uint32_t v) { Set16(c + 2, v); }
    uint32_t Stats(uint32_t c) const { return Get32(c + 4); }
    void SetStats(uint32_t c, uint32_t v) { Set32(c + 4, v); }
    uint32_t Suffix(uint32_t c) const { return Get32(c + 8); }
    void SetSuffix(uint32_t c, uint32_t v) { Set32(c + 8, v); }
    static uint32_t OneState(uint32_t c) { return c + 2; }

    // The sub-allocator: blocks of 12-byte units in free lists by size index.
    unsigned U2I(unsigned nu) const { return m_units2Index[nu - 1]; }
    unsigned I2U(unsigned index) const { return m_index2Units[index]; }
    void InsertNode(uint32_t node, unsigned index);
    uint32_t RemoveNode(unsigned index);
    void SplitBlock(uint32_t block, unsigned oldIndex, unsigned newIndex);
    void GlueFreeBlocks();
    uint32_t AllocUnitsRare(unsigned index);
    uint32_t AllocUnits(unsigned index);
    uint32_t AllocContext();
    uint32_t ShrinkUnits(uint32_t block, unsigned oldNU, unsigned newNU);
    void FreeUnits(uint32_t block, unsigned nu) { InsertNode(block, U2I(nu)); }
    void SpecialFreeUnit(uint32_t block);
    uint32_t MoveUnitsUp(uint32_t block, unsigned nu);
    void ExpandTextArea();
    uint32_t UsedMemory() const;

    // The model.
    void RestartModel();
    void Refresh(uint32_t c, unsigned oldNU, unsigned scale);
    uint32_t CutOff(uint32_t c, unsigned order);
    void RestoreModel(uint32_t c1);
    uint32_t CreateSuccessors(bool skip, uint32_t s1, uint32_t c);
    uint32_t ReduceOrder(uint32_t s1, uint32_t c);
    void UpdateModel();
    void Rescale();
    See* MakeEscFreq(unsigned numMasked, uint32_t& escFreq);
    void NextContext();
    void Update1();
    void Update1First();
    void UpdateBin();
    void Update2();

    // The range decoder.
    uint32_t Threshold(uint32_t total);
    void Decode(uint32_t start, uint32_t size);

    struct Free {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, Free> m_memory;
    uint8_t* m_base = nullptr;
    uint32_t m_size;
    uint32_t m_alignOffset;
    unsigned m_maxOrder;
    unsigned m_restoreMethod;
    ByteIn m_in;

    uint32_t m_loUnit = 0, m_hiUnit = 0, m_text = 0, m_unitsStart = 0;
    uint32_t m_glueCount = 0;
    uint32_t m_freeList[kIndexes] = {};
    uint32_t m_stamps[kIndexes] = {};
    uint8_t m_index2Units[kIndexes] = {};
    uint8_t m_units2Index[128] = {};
    uint8_t m_ns2BSIndex[256] = {};
    uint8_t m_ns2Index[260] = {};
    See m_dummySee{};
    See m_see[24][32] = {};
    uint16_t m_binSumm[25][64] = {};

    uint32_t m_minContext = 0, m_maxContext = 0, m_foundState = 0;
    unsigned m_orderFall = 0, m_initEsc = 0, m_prevSuccess = 0;
    int32_t m_runLength = 0, m_initRL = 0;

    uint32_t m_range = 0, m_code = 0, m_low = 0;
};
