// RunObserver: the narrow interface through which an archive run reports (progress dialog, terminal, test).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// How one entry or item of a run ended.
enum class ItemEnd {
    done,      // written, added, tested or deleted
    exists,    // extract without overwrite: the target was there already and is kept
    skipped,   // the user gave no password for it
    failed,    // its own error; the run went on (or, for an error of the whole run, stopped)
    cancelled, // Cancel came while it was in progress: nothing of it was kept
};

// One entry or item that failed in a run, with the engine's reason.
struct RunFailure {
    std::string name;    // stored entry name (test/extract/delete) or path (add)
    std::string message; // the engine's message text
};

// All calls come from the thread that executes the run (the worker thread in the window).
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The start notice: the bar's upper bound (always 100). Cheap: the run does not wait for it to show.
    virtual void OnStart(int upperBound) = 0;
    // The two status lines, e.g. "Checking 'a.txt'" and "Directory 'docs/'". Cheap: a window shows the
    // latest on its own timer; the run does not wait for them.
    virtual void OnStatus(const std::string& actionLine, const std::string& folderLine) = 0;
    // A percentage of the whole run (may exceed 100 or repeat). Must be cheap: called after every engine step.
    virtual void OnProgress(int percent) = 0;
    // The password question for an item; false = Cancel (the item is skipped). Blocking.
    virtual bool AskPassword(const std::string& fileName, std::string& password) = 0;
    // The question for the password to read an encrypted entry with, told why it is asked again.
    struct PasswordQuestion {
        std::string fileName;     // the entry's name part
        bool wrongPassword = false; // the last password tried on this entry did not open it
        size_t encryptedLeft = 0; // encrypted entries the run has after this one
    };
    enum class PasswordAnswer {
        given,   // password holds the answer
        skip,    // Cancel: this entry is skipped
        skipAll, // this entry and every encrypted one after it are skipped without asking
    };
    // Blocking. Without more to offer, the plain question above answers it (an observer that keeps an answer
    // for later entries must not hand it back unasked when wrongPassword says it failed).
    virtual PasswordAnswer AskEntryPassword(const PasswordQuestion& question, std::string& password)
    {
        return AskPassword(question.fileName, password) ? PasswordAnswer::given : PasswordAnswer::skip;
    }
    // Whether an item added under a name the archive already holds replaces that entry. Blocking. Without a
    // user to ask (a terminal, a script) the new data replaces the old, as zip does.
    enum class Replace { yes, yesToAll, no, cancel };
    virtual Replace AskReplace(const std::string& /*entryName*/) { return Replace::yesToAll; }
    // A message the run shows itself (the extract "name index" message). Blocking.
    virtual void ShowMessage(const std::string& text) = 0;
    // An entry or item has ended; reason is the error text of a failed one, else empty. Items the run never
    // reached (after a cancel or an error that stopped it) get no call. Cheap: the run does not wait on it.
    virtual void OnItemEnd(const std::string& /*name*/, ItemEnd /*end*/, const std::string& /*reason*/) {}
};
