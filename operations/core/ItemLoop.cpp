// ItemLoop: the one loop of the item-by-item runs, and where their counts are kept.
#include "ItemLoop.h"

#include "ZipEngine.h"
#include "ZipException.h"

#include <vector>

namespace {

// The loop's ending: the item in hand and those after it that count (`left`) are not done.
void LeaveRest(RunContext& ctx, size_t left)
{
    ctx.outcome.counts.left += left;
}

// Cancel came while the engine was inside the item: it dropped what it had of it. The item is told as
// cancelled; it and those after it are left.
void CancelInside(RunContext& ctx, const std::string& name, size_t left)
{
    ctx.outcome.cancelled = true;
    if (left == 0)
        return;
    ctx.End(name, ItemEnd::cancelled);
    LeaveRest(ctx, left - 1);
}

// The item's work raised error. True when the run must end (by cancel, or by an error of the whole run);
// false when the error was the item's own, recorded as its failure.
bool EndByError(RunContext& ctx, const std::string& name, const RunError& error, size_t left)
{
    if (error.aborted && ctx.callback.cancelled) {
        CancelInside(ctx, name, left);
        return true;
    }
    if (!error.stopsRun) {
        ctx.Fail(name, error.message);
        return false;
    }
    // Not a failure of this item: the run stops here, and the item is among those not done.
    ctx.outcome.stopped = RunFailure{name, error.message};
    ctx.outcome.diskFull = error.diskFull;
    LeaveRest(ctx, left);
    ctx.observer.OnItemEnd(name, ItemEnd::failed, error.message);
    return true;
}

// Records how the item's work ended. False when the run ends with it.
bool Record(RunContext& ctx, const std::string& name, ItemResult result, size_t left)
{
    switch (result.end) {
    case ItemResult::End::done: ctx.End(name, ItemEnd::done); return true;
    case ItemResult::End::kept: ctx.End(name, ItemEnd::exists, std::move(result.detail)); return true;
    case ItemResult::End::skipped: ctx.End(name, ItemEnd::skipped); return true;
    case ItemResult::End::failed: ctx.Fail(name, std::move(result.detail)); return true;
    case ItemResult::End::uncounted: return true;
    case ItemResult::End::cancelled:
        // Nothing of the item was started, so it is not told: the run ends before it.
        ctx.outcome.cancelled = true;
        LeaveRest(ctx, left);
        return false;
    case ItemResult::End::stopped:
        ctx.outcome.stopped = RunFailure{name, std::move(result.detail)};
        LeaveRest(ctx, left);
        return false;
    }
    return true;
}

} // namespace

void ItemLoop::Run(RunContext& ctx) const
{
    // With items that do not count: how many of those from k to the end do.
    std::vector<size_t> countedFrom;
    if (counted) {
        countedFrom.assign(count + 1, 0);
        for (size_t k = count; k-- > 0;)
            countedFrom[k] = countedFrom[k + 1] + (counted(k) ? 1 : 0);
    }
    const auto leftFrom = [&](size_t k) { return counted ? countedFrom[k] : count - k; };

    for (size_t k = 0; k < count; ++k) {
        if (ctx.CancelRequested()) {
            LeaveRest(ctx, leftFrom(k));
            return;
        }
        ItemStart item = start(k);
        if (!item.failure.empty()) {
            ctx.Fail(item.name, std::move(item.failure));
            continue;
        }
        ShowItemStatus(ctx.observer, verb, item.name);
        ItemResult result;
        try {
            result = work(k);
        } catch (...) {
            const RunError error = CurrentRunError(archivePath);
            if (afterError) {
                try {
                    afterError();
                } catch (...) {
                    // The error in hand is the one to tell; the next item meets the engine's trouble anew.
                }
            }
            if (EndByError(ctx, item.name, error, leftFrom(k)))
                return;
            continue;
        }
        if (!Record(ctx, item.name, std::move(result), leftFrom(k)))
            return;
    }
}

ItemStart StartEntry(const CZipEngine& engine, uint32_t index, EntryInfo& info)
{
    if (!engine.GetEntryInfo(index, info))
        return {"#" + std::to_string(index), CZipException::ErrorText(CZipException::noSuchEntry)};
    return {info.fileName, {}};
}
