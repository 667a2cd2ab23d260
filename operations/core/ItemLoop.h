// ItemLoop: the walk the item-by-item runs (test, extract, add) make over their items. The loop owns what they
// share: the cancel check before each item, the status lines, the handling of an error an item's work raised,
// and the counts, in which every item the run was given ends exactly once (done, kept, skipped, failed or
// left). The run supplies what it does with one item.
#pragma once

#include "RunContext.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class CZipEngine;
struct EntryInfo;

// How the work on one item ended, as the run tells the loop.
struct ItemResult {
    enum class End {
        done,      // tested, written or added
        kept,      // what is there already was kept instead (detail: the target path or the archive's entry)
        skipped,   // no password was given for it
        failed,    // its own trouble (detail: the reason); the run goes on
        uncounted, // done, but the item is none of the run's own (see ItemLoop::counted): nothing to record
        cancelled, // the run's Cancel came during a question about it: not started, and the run ends here
        stopped,   // the run cannot go on (detail: why): this item and those after it are left
    };
    End end = End::done;
    std::string detail{};

    static ItemResult Done() { return {End::done, {}}; }
    static ItemResult Kept(std::string what) { return {End::kept, std::move(what)}; }
    static ItemResult Skipped() { return {End::skipped, {}}; }
    static ItemResult Failed(std::string reason) { return {End::failed, std::move(reason)}; }
    static ItemResult Uncounted() { return {End::uncounted, {}}; }
    static ItemResult Cancelled() { return {End::cancelled, {}}; }
    static ItemResult Stopped(std::string reason) { return {End::stopped, std::move(reason)}; }
};

// An item as the loop shows and records it, read before its work starts.
struct ItemStart {
    std::string name{};    // on its status line and in the outcome: the stored name, or the path for an add
    std::string failure{}; // when not empty: the item fails at once with this reason, unshown and its work not tried
};

// One run's items and what the run does with each. Every field has a default, so it is built with designated
// initialisers naming only what the run needs.
struct ItemLoop {
    size_t count = 0; // items 0 .. count-1, worked in this order
    // Whether item k is one of the run's own: only those are left when the run ends before them. Null: all are.
    std::function<bool(size_t)> counted{};
    const char* verb = "";     // the first status line's start, e.g. "Checking '"
    std::string archivePath{}; // the run's archive: an I/O error on it ends the run, one on an item's own file not
    std::function<ItemStart(size_t)> start{};
    // The item's work, after its status lines. An exception is the item's error: the loop records it as the
    // item's failure, or ends the run on it (a cancel inside the item, a full disk, an archive that cannot be
    // written).
    std::function<ItemResult(size_t)> work{};
    std::function<void()> afterError{}; // puts the engine right after work threw, before the next item; may be null

    // Works the items until the last is done or the run ends (cancel, an error that stops it); the items not
    // done then are counted as left.
    void Run(RunContext& ctx) const;
};

// The start of a run over entries: reads the entry into info. An entry the archive does not give is named
// "#index" and fails as no such entry.
ItemStart StartEntry(const CZipEngine& engine, uint32_t index, EntryInfo& info);
