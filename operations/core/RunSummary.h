// The words a finished run is reported in, made from its counts: the window's end message and the terminal's
// summary both come from here.
#pragma once

#include "OperationRun.h"

#include <string>

// The counts in words, e.g. "3 extracted, 12 skipped: already there, 1 failed, 4 not extracted".
std::string CountsText(const RunOutcome& outcome);

// The error that stopped the run, on the item it stopped at: "Stopped at 'NAME': REASON". Empty when none.
std::string StopText(const RunOutcome& outcome);

// The failed items by name with their reasons, after a line counting them; up to `listed` names, the rest
// counted.
std::string FailureReport(const RunOutcome& outcome, size_t listed = 40);

// The window's one message at the end of a run:
// - every item done, in an archive found sound: "Operation done Successful,No errors";
// - cancelled: "Operation Canceled", then the counts (and any failures);
// - stopped by an error of the whole run: "No Enough space" for a full disk, the stop and the counts;
// - with failures: the failure report, then the counts;
// - else (nothing given, or items skipped): the counts alone.
// Then, for an archive the open found damaged, the line naming the damage.
std::string EndMessage(const RunOutcome& outcome);
