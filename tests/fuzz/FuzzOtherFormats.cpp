// Fuzz target: open an archive of another format (tar in any compression, 7z, cpio, ISO, ...), list it, test
// every entry and read each into memory. 7-Zip is kept out of reach (no PATH): encrypted entries fail
// plainly instead of starting a program per input.
#include "FuzzArchive.h"
#include "OtherFormats.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setenv("PATH", "", 1);
        UseOtherFormats();
        return true;
    }();
    (void)ready;
    kestrune_fuzz::MemoryArchive file(data, size);
    if (!file.Ok()) return 0;
    try {
        CZipEngine engine;
        engine.Open(file.Path(), CZipEngine::zipOpenReadOnly);
        (void)engine.GetRepeatedNames();
        const uint32_t count = engine.GetEntryCount();
        for (uint32_t i = 0; i < count; ++i) {
            EntryInfo info;
            if (!engine.GetEntryInfo(i, info)) continue;
            try {
                (void)engine.TestEntry(i);
            } catch (const CZipException&) {
            }
            try {
                std::vector<uint8_t> out;
                (void)engine.ExtractEntryToMemory(i, out, 65535, 1u << 20);
            } catch (const CZipException&) {
            }
        }
        engine.Close(CZipEngine::afterAbandon);
    } catch (const CZipException&) {
    } catch (const CFileException&) {
    }
    return 0;
}
