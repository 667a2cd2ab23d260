// Runs one archive run from the terminal (Ctrl-C cancels inside the entry in progress) and reports how it ended.
#include "RunOnTerminal.h"

#include "RunSummary.h"
#include "ZipEngine.h"
#include "ZipException.h"
#include "TerminalText.h"

#include <csignal>
#include <cstdio>

namespace {

CancelEvent* g_cancel = nullptr;

// The first Ctrl-C asks the run to stop: the engine drops the entry in progress and the archive is left
// whole; a second one ends the process the usual way.
extern "C" void OnInterrupt(int)
{
    if (g_cancel)
        g_cancel->Signal();
    std::signal(SIGINT, SIG_DFL);
}

class InterruptScope {
public:
    explicit InterruptScope(CancelEvent& cancel)
    {
        g_cancel = &cancel;
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: a password read in progress returns instead of waiting on
        sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptScope()
    {
        sigaction(SIGINT, &m_previous, nullptr);
        g_cancel = nullptr;
    }

private:
    struct sigaction m_previous = {};
};

} // namespace

int RunOnTerminal(const RunRequest& request, CTerminalObserver& observer, bool* cancelled)
{
    CancelEvent cancel;
    RunOutcome outcome;
    {
        InterruptScope scope(cancel);
        outcome = ExecuteRun(request, observer, cancel, RunStart::atOnce); // Ctrl+C works at any moment here
    }
    observer.Finish();
    if (cancelled)
        *cancelled = outcome.cancelled;
    return ReportOutcome(outcome, observer) ? exitOk : exitSomeFailed;
}

bool ReportOutcome(const RunOutcome& outcome, const CTerminalObserver& observer)
{
    const std::string program = observer.Program() + ": ";
    if (!outcome.warnings.empty())
        PrintLine(stderr, program + CZipEngine::DamageLine(outcome.warnings));
    for (const RunFailure& failure : outcome.failures)
        PrintLine(stderr, failure.name + ": " + failure.message);
    for (const KeptItem& kept : outcome.kept)
        PrintLine(stderr, kept.name + ": '" + kept.existing + "' exists, kept (use --overwrite to replace it)");
    for (const std::string& name : observer.PasswordRefused())
        PrintLine(stderr, name + ": skipped, no password given");
    if (outcome.stopped) {
        if (outcome.diskFull)
            PrintLine(stderr, program + CZipException::ErrorText(CZipException::noEnoughSpace));
        PrintLine(stderr, program + StopText(outcome));
    }
    if (outcome.cancelled)
        PrintLine(stderr, program + "Operation Canceled");
    // A run that did all it was given says nothing more; any other says what it did and did not do.
    if (!outcome.AllDone())
        PrintLine(stderr, program + CountsText(outcome));
    // A damaged archive is no success, however well the entries that could be found came through.
    return outcome.Clean() && outcome.warnings.empty() && observer.PasswordRefused().empty() &&
           observer.MessagesShown() == 0;
}
