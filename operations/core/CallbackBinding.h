// CallbackBinding: keeps a progress callback registered with an engine for as long as it lives, whatever way
// the run that needs it ends.
#pragma once

#include "ZipEngine.h"

class CallbackBinding {
public:
    CallbackBinding(CZipEngine& engine, ProgressCallback* callback) : m_engine(engine)
    {
        m_engine.RegisterCallback(callback, cbAll);
    }
    ~CallbackBinding() { m_engine.RegisterCallback(nullptr, cbAll); }
    CallbackBinding(const CallbackBinding&) = delete;
    CallbackBinding& operator=(const CallbackBinding&) = delete;

private:
    CZipEngine& m_engine;
};
