// Fuzz target: test every entry, or extract every entry to memory with a limit (FUZZ_EXTRACT), the first
// input byte choosing the password.
#include "FuzzArchive.h"
#include "FuzzNames.h"

#include <algorithm>
#include <vector>

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return kestrune_fuzz::MutateWithHostileNames(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    kestrune_fuzz::MemoryArchive file(data + 1, size - 1);
    if (!file.Ok()) return 0;
    CZipEngine engine;
    try {
        engine.Open(file.Path(), CZipEngine::zipOpenReadOnly);
        if (const char* password = kestrune_fuzz::PickPassword(data[0])) engine.SetPassword(password);
    } catch (const CZipException&) {
        return 0;
    } catch (const CFileException&) {
        return 0;
    }
    const uint32_t count = std::min(engine.GetEntryCount(), kestrune_fuzz::kEntryCap);
    for (uint32_t i = 0; i < count; ++i) {
        // Each entry fails on its own: an error in one must leave the engine able to read the next.
        try {
#ifdef FUZZ_EXTRACT
            std::vector<uint8_t> out;
            (void)engine.ExtractEntryToMemory(i, out, 65535, kestrune_fuzz::kEntryLimit);
#else
            (void)engine.TestEntry(i);
#endif
        } catch (const CZipException&) {
        } catch (const CFileException&) {
        }
    }
    try {
        engine.Close(CZipEngine::afterAbandon);
    } catch (const CZipException&) {
    } catch (const CFileException&) {
    }
    return 0;
}
