// RunObserver: the narrow interface through which an archive run reports (progress dialog, terminal, test).
#pragma once

#include <string>
#include <vector>

// One entry or item that failed in a run, with the engine's reason.
struct RunFailure {
    std::string name;    // stored entry name (test/extract/delete) or path (add)
    std::string message; // the engine's message text
};

// All calls come from the thread that executes the run (the worker thread in the window).
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The start notice: the bar's upper bound (always 100). Blocking: handled before the first item.
    virtual void OnStart(int upperBound) = 0;
    // The two status lines, e.g. "Checking 'a.txt'" and "Directory 'docs/'". Blocking.
    virtual void OnStatus(const std::string& actionLine, const std::string& folderLine) = 0;
    // A percentage of the whole run (may exceed 100 or repeat). Must be cheap: called after every engine step.
    virtual void OnProgress(int percent) = 0;
    // The password question for an item; false = Cancel (the item is skipped). Blocking.
    virtual bool AskPassword(const std::string& fileName, std::string& password) = 0;
    // A message the run shows itself ("No Enough space", the extract "name index" message). Blocking.
    virtual void ShowMessage(const std::string& text) = 0;
};
