// ExecuteRun: binds the progress callback to the engine(s), runs one archive run, and unbinds.
#include "OperationRun.h"

#include "KestruneDoc.h"
#include "Runs.h"

#include <stdexcept>

namespace {

// Keeps the callback registered for the length of the run, whatever way the run ends.
class CallbackBinding {
public:
    CallbackBinding(CZipEngine* engine, ProgressCallback* callback) : m_engine(engine)
    {
        if (m_engine)
            m_engine->RegisterCallback(callback, cbAll);
    }
    ~CallbackBinding()
    {
        if (m_engine)
            m_engine->RegisterCallback(nullptr, cbAll);
    }
    CallbackBinding(const CallbackBinding&) = delete;
    CallbackBinding& operator=(const CallbackBinding&) = delete;

private:
    CZipEngine* m_engine;
};

} // namespace

RunOutcome ExecuteRun(const OperationParams& params, RunObserver& observer, CancelEvent& cancel)
{
    const bool isAdd = params.kind == 'a';
    if (params.kind != 't' && params.kind != 'e' && params.kind != 'd' && !isAdd)
        throw std::invalid_argument(std::string("unknown run kind '") + params.kind + "'");
    if (!params.document && !(isAdd && params.engine))
        throw std::invalid_argument("an archive run needs a document");

    RunProgressCallback callback(observer, cancel);
    CZipEngine* docEngine = params.document ? &params.document->Engine() : nullptr;
    // An add run into another engine (folder backup) reports its bytes through that engine.
    CZipEngine* addEngine = isAdd && params.engine && params.engine != docEngine ? params.engine : nullptr;
    CallbackBinding docBinding(docEngine, &callback);
    CallbackBinding addBinding(addEngine, &callback);

    RunContext ctx{observer, callback, {}};
    ctx.outcome.kind = params.kind;
    switch (params.kind) {
    case 't': TestRun(params, ctx); break;
    case 'e': ExtractRun(params, ctx); break;
    case 'd': DeleteRun(params, ctx); break;
    case 'a': AddRun(params, ctx); break;
    }
    return ctx.outcome;
}
