// ExecuteRun: binds the progress callback to the request's engine, runs one archive run, and unbinds.
#include "OperationRun.h"

#include "CallbackBinding.h"
#include "Runs.h"
#include "ZipEngine.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// The pause a delete makes before its work in the window: it is one engine call over the whole archive, so a
// Cancel pressed as the dialog appears still lands before it starts.
constexpr std::chrono::milliseconds kRunStartWait{100};

struct RunDispatch {
    RunContext& ctx;
    void operator()(const TestRequest& r) const { TestRun(r, ctx); }
    void operator()(const ExtractRequest& r) const { ExtractRun(r, ctx); }
    void operator()(const DeleteRequest& r) const { DeleteRun(r, ctx); }
    void operator()(const AddRequest& r) const { AddRun(r, ctx); }
    void operator()(const ConvertRequest& r) const { ConvertRun(r, ctx); }
};

} // namespace

RunOutcome ExecuteRun(const RunRequest& request, RunObserver& observer, CancelEvent& cancel, RunStart start)
{
    CZipEngine* engine = EngineOf(request);
    if (!engine)
        throw std::invalid_argument("an archive run needs an engine");
    const RunKind kind = KindOf(request);
    // Test, extract and add look for a cancel before every entry and inside it; only a delete needs the pause.
    if (start == RunStart::afterPause && kind == RunKind::remove)
        std::this_thread::sleep_for(kRunStartWait);

    RunProgressCallback callback(observer, cancel);
    CallbackBinding binding(*engine, &callback);
    RunContext ctx{observer, callback, {}};
    ctx.outcome.kind = kind;
    std::visit(RunDispatch{ctx}, request);
    return ctx.outcome;
}
