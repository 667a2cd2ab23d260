// DeleteRun: removes the listed entries from the archive in one engine call.
#include "Runs.h"

#include "ZipEngine.h"

#include <algorithm>

namespace {

// The names of the entries a delete removes: each listed index once, in archive order, those beyond the
// archive left out (as the engine does).
std::vector<std::string> EntriesToDelete(const CZipEngine& engine, std::vector<uint32_t> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::vector<std::string> names;
    EntryInfo info;
    for (uint32_t i : indexes)
        if (engine.GetEntryInfo(i, info))
            names.push_back(info.fileName);
    return names;
}

} // namespace

void DeleteRun(const DeleteRequest& request, RunContext& ctx)
{
    CZipEngine& engine = *request.engine;
    const std::vector<std::string> names = EntriesToDelete(engine, request.indexes);
    const size_t entries = names.size();
    if (ctx.CancelRequested()) {
        ctx.outcome.counts.left += entries;
        return;
    }

    // The engine reports its scan (entries) and its move (bytes) one after the other; with no run
    // total known beforehand, the bar follows each phase of the engine's own count.
    ctx.callback.followEngineTotals = true;
    ctx.Begin(0);
    // One engine call for every entry: they are deleted together or, when it fails or is cancelled, none is.
    const std::string& archive = engine.GetArchivePath();
    try {
        engine.DeleteEntries(request.indexes);
        for (const std::string& name : names)
            ctx.End(name, ItemEnd::done);
    } catch (...) {
        const RunError error = CurrentRunError(archive);
        if (error.aborted && ctx.callback.cancelled) {
            ctx.outcome.cancelled = true;
            ctx.outcome.counts.left += entries;
        } else if (error.stopsRun) {
            ctx.outcome.stopped = RunFailure{archive, error.message};
            ctx.outcome.diskFull = error.diskFull;
            ctx.outcome.counts.left += entries;
        } else {
            ctx.Fail(archive, error.message);
            ctx.outcome.counts.left += entries > 0 ? entries - 1 : 0;
        }
    }
    ctx.callback.followEngineTotals = false;
}
