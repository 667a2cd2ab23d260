// RunProgressCallback: turns the engine's progress steps into percentages of the whole run.
#pragma once

#include "ProgressCallback.h"
#include "RunObserver.h"

class RunProgressCallback : public ProgressCallback {
public:
    explicit RunProgressCallback(RunObserver& observer) : m_observer(observer) {}

    // Starts a run's count: nothing done yet out of total.
    void Reset(double total)
    {
        runDone = 0;
        runTotal = total;
    }

    // Adds the step and reports floor(runDone / runTotal * 100), 0 while the total is 0. Always continues:
    // a run stops only between items, by cancel.
    bool OnProgress(uint64_t step) override;

    // The percentage the next report would carry.
    int Percent() const;

    double runDone = 0;  // amount reported so far in this run, over all entries
    double runTotal = 0; // amount the whole run is expected to report
    // When set, percentages follow the engine's count of the current kind of work (its done/total)
    // instead of the run's: a delete knows no run total in advance.
    bool followEngineTotals = false;

private:
    RunObserver& m_observer;
};
