// RunProgressCallback: the program's answer to the engine's progress steps.
#include "RunProgressCallback.h"

#include <climits>
#include <cmath>

// Percentage of the run, or of the engine's current work when its totals are followed, rounded
// down: 2 of 3 gives 66.
int RunProgressCallback::Percent() const
{
    double done = runDone, total = runTotal;
    if (followEngineTotals) {
        done = static_cast<double>(m_uTotalSoFar);
        total = static_cast<double>(m_uTotalToDo);
    }
    if (total <= 0)
        return 0;
    const double p = std::floor(done / total * 100.0);
    // Converting a double too large for int is undefined, so it is capped first.
    return p >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(p);
}

bool RunProgressCallback::OnProgress(uint64_t step)
{
    runDone += static_cast<double>(step);
    m_observer.OnProgress(Percent());
    return !CancelSeen();
}
