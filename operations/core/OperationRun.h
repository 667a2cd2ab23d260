// The archive runs (test, extract, delete, add) and how a caller executes one.
#pragma once

#include "CancelEvent.h"
#include "RunObserver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CKestruneDoc;
class CZipEngine;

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

// How many entries or items of a run ended which way. Every item the run was given is in exactly one count.
struct RunCounts {
    size_t done = 0;
    size_t exists = 0;  // == kept.size()
    size_t skipped = 0; // no password given
    size_t failed = 0;  // == failures.size()
    size_t left = 0;    // not done because the run ended first: the one interrupted and those never reached

    size_t Total() const { return done + exists + skipped + failed + left; }
};

struct RunOutcome {
    char kind = 0;                      // the run's kind, for the words of its summary
    bool cancelled = false;
    RunCounts counts;
    std::vector<RunFailure> failures;   // every entry or item that failed, with the engine's reason
    std::vector<RunFailure> kept;       // extract without overwrite: entries skipped because their target
                                        // exists (message: the path kept)
    std::optional<RunFailure> stopped;  // the error that ended the run early (a full disk, an archive that
                                        // cannot be written) and the item it happened on; counted in left
    bool diskFull = false;              // stopped by a full disk or quota

    bool Clean() const { return !cancelled && !stopped && failures.empty(); }
    // Every item the run was given was done, and there was at least one.
    bool AllDone() const { return Clean() && counts.done > 0 && counts.done == counts.Total(); }
};

// Executes the run of params.kind on the calling thread: registers a RunProgressCallback with the
// engine(s) for every kind, runs TestRun/ExtractRun/DeleteRun/AddRun, unregisters, and returns how it
// ended. A cancel stops the run inside the entry in progress, which is dropped; an archive the run wrote
// is whole again when this returns. The window calls it on its worker thread; kestrune-cli and tests call
// it directly.
RunOutcome ExecuteRun(const OperationParams& params, RunObserver& observer, CancelEvent& cancel);
