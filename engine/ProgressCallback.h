// ProgressCallback: the engine's progress protocol; the program derives from it and answers OnProgress.
#pragma once

#include <cstdint>

// Callback kinds, one bit each; RegisterCallback binds an object for a mask of them.
enum CallbackKind : int {
    cbAdd = 1,          // compressing a file being added (bytes read)
    cbAddTmp = 2,       // copying from a temporary store (never used here)
    cbAddStore = 4,     // compressing with options above 0xFFF (never used here)
    cbExtract = 8,      // extracting an entry, also to memory (bytes)
    cbDeleteCnt = 16,   // deleting: scanning entries (total = entry count, a step of 256 per 256 entries)
    cbDelete = 32,      // deleting: moving the remaining data (bytes)
    cbTest = 64,        // testing an entry (bytes)
    cbSave = 128,       // reports nothing
    cbAll = 255,
};

class ProgressCallback {
public:
    virtual ~ProgressCallback() = default;

    // The program's handler: true continues, false aborts (the engine then raises 105 or 106).
    virtual bool OnProgress(uint64_t step) = 0;

    // The entry's name and the file on disk are passed for a class that shows them; the base keeps neither.
    virtual void Init(const char* /*entryName*/ = nullptr, const char* /*externalPath*/ = nullptr)
    {
        m_uTotalToDo = 0;
        m_uTotalSoFar = 0;
    }
    virtual void SetTotal(uint64_t total) { m_uTotalToDo = total; }
    virtual void End() {}
    bool Step(uint64_t step)
    {
        m_uTotalSoFar += step;
        return OnProgress(step);
    }

    uint64_t m_uTotalToDo = 0;  // the work of this kind to come (bytes, or entries while deleting)
    uint64_t m_uTotalSoFar = 0; // the steps reported since Init
};

// The object bound to each callback kind, as RegisterCallback left it.
class ProgressCallbacks {
public:
    // Binds callback (null unbinds) for every kind bit in kindMask.
    void Bind(ProgressCallback* callback, int kindMask)
    {
        for (int bit = 0; bit < kKinds; ++bit)
            if (kindMask & (1 << bit)) m_byKind[bit] = callback;
    }
    // The object bound to kind (one bit); null when there is none.
    ProgressCallback* For(int kind) const
    {
        for (int bit = 0; bit < kKinds; ++bit)
            if (kind == (1 << bit)) return m_byKind[bit];
        return nullptr;
    }

private:
    static constexpr int kKinds = 8;
    ProgressCallback* m_byKind[kKinds] = {};
};
