// RunContext: what every archive run shares while it goes (observer, cancel, progress, outcome).
#pragma once

#include "OperationRun.h"
#include "RunObserver.h"
#include "RunProgressCallback.h"

#include <chrono>
#include <exception>
#include <string>
#include <utility>

struct RunContext {
    RunObserver& observer;
    CancelEvent& cancel;
    RunProgressCallback& callback;
    RunOutcome outcome;

    // Polled before each item: on cancel the run records it and must end at once.
    bool CancelRequested()
    {
        if (!cancel.Poll())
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

    void Fail(std::string name, std::string message)
    {
        outcome.failures.push_back(RunFailure{std::move(name), std::move(message)});
    }
};

// The pause test, extract and delete runs make before their work, so a cancel right after the start lands.
constexpr std::chrono::milliseconds kRunStartWait{100};

// An item's name split at its last '/': folder part up to and including it ("" when none), name part after it.
std::pair<std::string, std::string> SplitItemName(const std::string& name);

// Shows the two status lines of an item: verb + name part + "'" and "Directory '" + folder part + "'".
void ShowItemStatus(RunObserver& observer, const char* verb, const std::string& name);

// The message of whatever an engine call raised (used inside a catch block).
std::string CurrentExceptionMessage();
