// RunContext: what every archive run shares while it goes (observer, cancel, progress, outcome).
#pragma once

#include "OperationRun.h"
#include "RunErrors.h"
#include "RunObserver.h"
#include "RunProgressCallback.h"

#include <exception>
#include <string>
#include <utility>

struct RunContext {
    RunObserver& observer;
    RunProgressCallback& callback; // also where the run's cancel is seen
    RunOutcome outcome;

    // Polled before each item and after each question: on cancel the run records it and must end at once.
    bool CancelRequested()
    {
        if (!callback.CancelSeen())
            return false;
        outcome.cancelled = true;
        return true;
    }

    // Resets the byte count to total and sends the start notice.
    void Begin(double total)
    {
        callback.Reset(total);
        observer.OnStart(100);
    }

    // Records how an item ended (for exists, message is the path kept; for failed, the reason) and tells the
    // observer.
    void End(const std::string& name, ItemEnd end, std::string message = {});

    void Fail(const std::string& name, std::string message) { End(name, ItemEnd::failed, std::move(message)); }

    // The run ends before its last `left` items (the current one included): by cancel when the engine
    // aborted the current item, else by the error in hand, which stops the run when it says so. True when the
    // run must stop; false when the error was the item's own (recorded as a failure).
    bool EndByError(const std::string& name, const RunError& error, size_t left);

    // The run stops with `left` items not done; the current one (when current) is told as cancelled.
    void Cancelled(const std::string& name, size_t left);
};

// An item's name split at its last '/': folder part up to and including it ("" when none), name part after it.
std::pair<std::string, std::string> SplitItemName(const std::string& name);

// Shows the two status lines of an item: verb + name part + "'" and "Directory '" + folder part + "'".
void ShowItemStatus(RunObserver& observer, const char* verb, const std::string& name);

// The message of whatever an engine call raised (used inside a catch block).
std::string CurrentExceptionMessage();
