// ProgressCallback: the engine's progress protocol; the program derives from it and answers OnProgress.
#pragma once

#include <cstdint>
#include <string>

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

    virtual void Init(const char* entryName = nullptr, const char* externalPath = nullptr)
    {
        m_szFileInZip = entryName ? entryName : "";
        m_szExternalFile = externalPath ? externalPath : "";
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

    std::string m_szExternalFile;
    int m_iType = 0;
    uint64_t m_uTotalToDo = 0;
    uint64_t m_uTotalSoFar = 0;
    std::string m_szFileInZip;
};
