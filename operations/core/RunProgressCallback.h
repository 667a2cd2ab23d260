// RunProgressCallback: turns the engine's progress steps into percentages of the whole run.
#pragma once

#include "CancelEvent.h"
#include "ProgressCallback.h"
#include "RunObserver.h"

class RunProgressCallback : public ProgressCallback {
public:
    // cancel: polled on every step, so a Cancel stops the engine inside the entry it is working on.
    RunProgressCallback(RunObserver& observer, CancelEvent& cancel) : m_observer(observer), m_cancel(cancel) {}

    // Starts a run's count: nothing done yet out of total.
    void Reset(double total)
    {
        runDone = 0;
        runTotal = total;
    }

    // Adds the step and reports floor(runDone / runTotal * 100), 0 while the total is 0. False once Cancel
    // was signalled: the engine then abandons the entry (105/106) and drops what it wrote of it.
    bool OnProgress(uint64_t step) override;

    // Consumes a signalled cancel; once seen it stays seen for the rest of the run (the event resets).
    bool CancelSeen()
    {
        if (!cancelled && m_cancel.Poll())
            cancelled = true;
        return cancelled;
    }

    // The percentage the next report would carry.
    int Percent() const;

    double runDone = 0;  // amount reported so far in this run, over all entries
    double runTotal = 0; // amount the whole run is expected to report
    // When set, percentages follow the engine's count of the current kind of work (its done/total)
    // instead of the run's: a delete knows no run total in advance.
    bool followEngineTotals = false;
    bool cancelled = false; // Cancel was seen

private:
    RunObserver& m_observer;
    CancelEvent& m_cancel;
};
