// The archive runs (test, extract, delete, add, convert) and how a caller executes one.
#pragma once

#include "CancelEvent.h"
#include "RunObserver.h"
#include "RunRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// When a run starts its work. The window waits a moment before a delete, so a Cancel pressed at once still
// stops it; a terminal has Ctrl+C at any moment and no use for it.
enum class RunStart { afterPause, atOnce };

// How many entries or items of a run ended which way. Every item the run was given is in exactly one count
// (ItemLoop keeps that for test, extract and add).
struct RunCounts {
    size_t done = 0;
    size_t exists = 0;  // == kept.size()
    size_t skipped = 0; // no password given
    size_t failed = 0;  // == failures.size()
    size_t left = 0;    // not done because the run ended first: the one interrupted and those never reached

    size_t Total() const { return done + exists + skipped + failed + left; }
};

// An entry or item left undone because what was there already was kept.
struct KeptItem {
    std::string name; // stored entry name (extract) or path (add)
    std::string existing; // what was kept: the target's path (extract), the archive's entry of that name (add)
};

struct RunOutcome {
    RunKind kind = RunKind::test;       // the run's kind, for the words of its summary
    bool cancelled = false;
    RunCounts counts;
    std::vector<RunFailure> failures;   // every entry or item that failed, with the engine's reason
    std::vector<KeptItem> kept;         // extract without overwrite: entries whose target exists; add: items
                                        // whose entry the user chose not to replace
    std::optional<RunFailure> stopped;  // the error that ended the run early (a full disk, an archive that
                                        // cannot be written) and the item it happened on; counted in left
    bool diskFull = false;              // stopped by a full disk or quota
    std::vector<std::string> warnings;  // the damage the open found in the archive (a test or an extract of
                                        // entries read all the same): the run is no success

    bool Clean() const { return !cancelled && !stopped && failures.empty(); }
    // Every item the run was given was done, and there was at least one.
    bool AllDone() const { return Clean() && counts.done > 0 && counts.done == counts.Total(); }
};

// Executes the requested run on the calling thread: registers a RunProgressCallback with the request's
// engine, runs TestRun/ExtractRun/DeleteRun/AddRun/ConvertRun, unregisters, and returns how it ended. A cancel stops the
// run inside the entry in progress, which is dropped; an archive the run wrote is whole again when this
// returns. The window calls it on its worker thread; kestrune-cli, the self-extractor and tests call it
// directly.
RunOutcome ExecuteRun(const RunRequest& request, RunObserver& observer, CancelEvent& cancel,
                      RunStart start = RunStart::afterPause);
