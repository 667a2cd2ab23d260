// Which errors end a whole run and which only the entry they happened on: the one place the runs ask. The
// kinds come from the engine's error list (ErrorList.h).
#pragma once

#include <exception>
#include <string>

struct RunError {
    std::string message; // the engine's text
    bool stopsRun = false; // nothing after it can go better: a full disk, a destination or archive that
                           // cannot be written, an archive changed under the run
    bool diskFull = false; // no space or quota left
    bool aborted = false;  // the engine's abort (105/106): the run's progress callback asked it to stop
};

// Classifies the exception being handled (call inside a catch block). archivePath: the archive the run
// writes or reads, so that an I/O error on it is told from one on a file being added.
RunError CurrentRunError(const std::string& archivePath);

// The same for a given exception.
RunError ClassifyRunError(const std::exception_ptr& error, const std::string& archivePath);
