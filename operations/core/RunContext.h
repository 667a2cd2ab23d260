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

    // Records how an item ended (for exists, message is what was kept; for failed, the reason) and tells the
    // observer. The item-by-item runs record through their ItemLoop, which also counts the items left.
    void End(const std::string& name, ItemEnd end, std::string message = {});

    void Fail(const std::string& name, std::string message) { End(name, ItemEnd::failed, std::move(message)); }
};

// An item's name split at its last '/': folder part up to and including it ("" when none), name part after it.
std::pair<std::string, std::string> SplitItemName(const std::string& name);

// Shows the two status lines of an item: verb + name part + "'" and "Directory '" + folder part + "'".
void ShowItemStatus(RunObserver& observer, const char* verb, const std::string& name);

// Why an item was left out: the archive holds clash ("a/" or "a"), and a file and a folder of one name would
// make an archive no program can extract whole.
std::string NameClashText(const std::string& clash);

// The message of whatever an engine call raised (used inside a catch block).
std::string CurrentExceptionMessage();
