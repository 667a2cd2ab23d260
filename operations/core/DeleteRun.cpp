// DeleteRun: removes the listed entries from the archive in one engine call.
#include "Runs.h"

#include "KestruneDoc.h"

#include <thread>

void DeleteRun(const OperationParams& params, RunContext& ctx)
{
    CZipEngine& engine = params.document->Engine();
    if (params.pauseAtStart)
        std::this_thread::sleep_for(kRunStartWait);
    if (ctx.CancelRequested())
        return;

    // The engine reports its scan (entries) and its move (bytes) one after the other; with no run
    // total known beforehand, the bar follows each phase of the engine's own count.
    ctx.callback.followEngineTotals = true;
    ctx.Begin(0);
    try {
        engine.DeleteEntries(params.indexes);
    } catch (...) {
        ctx.Fail(engine.GetArchivePath(), CurrentExceptionMessage());
    }
    ctx.callback.followEngineTotals = false;
}
