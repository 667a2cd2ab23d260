// Runs one archive run from the terminal (Ctrl-C cancels inside the entry in progress) and reports how it
// ended: kestrune-cli's commands and the self-extractor.
#pragma once

#include "ExitStatus.h"
#include "OperationRun.h"
#include "TerminalObserver.h"

// Executes the run (the first Ctrl-C asks it to stop, a second ends the process), prints every failure to
// stderr as "NAME: MESSAGE" and returns the exit status:
// exitOk when clean, exitSomeFailed when an entry failed, was skipped for want of a password,
// or the run was cancelled. cancelled, when given, tells whether the run was cancelled.
int RunOnTerminal(const RunRequest& request, CTerminalObserver& observer, bool* cancelled = nullptr);

// Prints how a run ended: each failure as "NAME: MESSAGE", each target kept as "NAME: 'PATH' exists,
// kept ..." with their count, each item skipped for want of a password, the error that stopped the run,
// a cancel, and (unless every item was done) the counts. True when nothing failed, nothing was refused a
// password, nothing stopped the run and it was not cancelled.
bool ReportOutcome(const RunOutcome& outcome, const CTerminalObserver& observer);
