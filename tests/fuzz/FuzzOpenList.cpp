// Fuzz target: open an archive read-only and read every entry's information and the comments.
#include "FuzzArchive.h"

// Takes one input through the listing calls under a single try, so the first CZipException or
// CFileException ends that input quietly, while any other exception type escapes and libFuzzer
// reports it as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrune_fuzz::MemoryArchive file(data, size);
    if (!file.Ok()) return 0;
    try {
        CZipEngine engine;
        engine.Open(file.Path(), CZipEngine::zipOpenReadOnly);
        (void)engine.GetArchiveComment();
        const uint32_t count = engine.GetEntryCount();
        for (uint32_t i = 0; i < count; ++i) {
            EntryInfo info;
            // False skips just this entry, so a path is worked out only from a name that was read.
            if (engine.GetEntryInfo(i, info)) {
                (void)engine.GetExtractPath(info.fileName, "/nonexistent/destination");
            }
        }
        engine.Close(CZipEngine::afterAbandon);
    } catch (const CZipException&) {
    } catch (const CFileException&) {
    }
    return 0;
}
