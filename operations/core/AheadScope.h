// Ends the engine's work ahead of a run however the run's loop ends, so the workers stop and their memory
// goes before the run returns.
#pragma once

#include "ZipEngine.h"

class AheadScope {
public:
    explicit AheadScope(CZipEngine& engine) : m_engine(engine) {}
    ~AheadScope()
    {
        m_engine.PrepareAhead({}, 0);
        m_engine.ReadAhead({});
    }
    AheadScope(const AheadScope&) = delete;
    AheadScope& operator=(const AheadScope&) = delete;

private:
    CZipEngine& m_engine;
};
