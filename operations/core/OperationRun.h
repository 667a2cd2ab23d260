// The archive runs (test, extract, delete, add) and how a caller executes one.
#pragma once

#include "RunObserver.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CKestruneDoc;
class CZipEngine;

// Cancel as an auto-reset event: Signal() sets it, one Poll() consumes it.
class CancelEvent {
public:
    void Signal() { m_set.store(true); }
    void Reset() { m_set.store(false); }
    bool Poll() { return m_set.exchange(false); }

private:
    std::atomic<bool> m_set{false};
};

// What a caller fills in before a run (the fields of the progress dialog that the run reads).
struct OperationParams {
    char kind = 0;                      // 't' test, 'e' extract, 'd' delete, 'a' add
    CKestruneDoc* document = nullptr;   // test/extract/delete work on its engine; progress comes from it
    CZipEngine* engine = nullptr;       // add: the engine to add into (the document's, or folder backup's own)
    std::vector<uint32_t> indexes;      // extract, delete: entry indexes in order
    std::vector<std::string> paths;     // add: element 0 the base folder, then the paths to add
    int option1 = 0;                    // e: full path; a: full path
    int option2 = 0;                    // e: overwrite; a: compression level 0-9
    int option3 = 0;                    // a: ask a password for every item
    std::string destination;            // e: destination folder
    bool pauseAtStart = true;           // t/e/d: wait a moment first, so a Cancel pressed at once in the
                                        // window still stops a delete; a terminal has no use for it
};

struct RunOutcome {
    bool cancelled = false;
    std::vector<RunFailure> failures;   // every entry or item that failed, with the engine's reason
    std::vector<RunFailure> kept;       // extract without overwrite: entries skipped because their target
                                        // exists (message: the path kept)
    bool Clean() const { return !cancelled && failures.empty(); }
};

// Executes the run of params.kind on the calling thread: registers a RunProgressCallback with the
// engine(s) for every kind, runs TestRun/ExtractRun/DeleteRun/AddRun, unregisters, and returns how it
// ended. The window calls it on its worker thread; kestrune-cli and tests call it directly.
RunOutcome ExecuteRun(const OperationParams& params, RunObserver& observer, CancelEvent& cancel);
