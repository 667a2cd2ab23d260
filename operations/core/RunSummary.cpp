// End-of-run texts from the counts of a RunOutcome.
#include "RunSummary.h"

#include "ZipEngine.h"
#include "ZipException.h"

namespace {

// What a done item is called in each kind of run.
const char* DoneWord(RunKind kind)
{
    switch (kind) {
    case RunKind::test: return "tested";
    case RunKind::extract: return "extracted";
    case RunKind::remove: return "deleted";
    case RunKind::add: return "added";
    case RunKind::convert: return "converted";
    }
    // Reached only by a value outside the five enumerators.
    return "done";
}

} // namespace

std::string CountsText(const RunOutcome& outcome)
{
    const RunCounts& c = outcome.counts;
    const std::string word = DoneWord(outcome.kind);
    // The done count is written even when it is 0, so the text is never empty; the counts added
    // below appear only when they are non-zero.
    std::string text = std::to_string(c.done) + " " + word;
    const auto add = [&text](size_t n, const std::string& what) {
        if (n != 0)
            text += ", " + std::to_string(n) + " " + what;
    };
    add(c.exists, "skipped: already there");
    add(c.skipped, "skipped: no password given");
    add(c.failed, "failed");
    add(c.left, "not " + word);
    return text;
}

std::string StopText(const RunOutcome& outcome)
{
    if (!outcome.stopped)
        return {};
    return "Stopped at '" + outcome.stopped->name + "': " + outcome.stopped->message;
}

std::string FailureReport(const RunOutcome& outcome, size_t listed)
{
    const size_t n = outcome.failures.size();
    std::string text = "Operation done with errors: " + std::to_string(n) + (n == 1 ? " item failed" : " items failed") + "\n";
    // With 45 failures and a limit of 40, the loop writes 40 lines and the tail says "... and 5
    // more".
    for (size_t i = 0; i < n && i < listed; ++i)
        text += "\n" + outcome.failures[i].name + ": " + outcome.failures[i].message;
    if (n > listed)
        text += "\n... and " + std::to_string(n - listed) + " more";
    return text;
}

namespace {

std::string EndMessageWithoutWarnings(const RunOutcome& outcome)
{
    // A run with warnings is refused the success text even when every item is done; with no
    // cancel, stop or failure it ends at the bare counts below.
    if (outcome.AllDone() && outcome.warnings.empty())
        return "Operation done Successful,No errors";
    const std::string failures = outcome.failures.empty() ? std::string() : "\n\n" + FailureReport(outcome);
    // Tested before the stop, so a run that is both cancelled and stopped is reported as
    // cancelled, without the stop's text.
    if (outcome.cancelled)
        return "Operation Canceled\n" + CountsText(outcome) + failures;
    if (outcome.stopped)
        return (outcome.diskFull ? CZipException::ErrorText(CZipException::noEnoughSpace) + "\n" : std::string()) +
               StopText(outcome) + "\n" + CountsText(outcome) + failures;
    // The report leads here and the counts follow; in the two endings above the counts come first
    // and the report is appended.
    if (!outcome.failures.empty())
        return FailureReport(outcome) + "\n\n" + CountsText(outcome);
    return CountsText(outcome);
}

} // namespace

std::string EndMessage(const RunOutcome& outcome)
{
    // The damage line is added here, outside the choice of ending, so it follows every kind of
    // ending alike.
    std::string text = EndMessageWithoutWarnings(outcome);
    if (!outcome.warnings.empty())
        text += "\n" + CZipEngine::DamageLine(outcome.warnings);
    return text;
}
