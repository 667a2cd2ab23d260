// kestrune-cli delete: the delete run over named entries and folders.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "RunOnTerminal.h"

// Deletes the named entries in one run: it opens the archive, refuses a read-only one, turns the
// names into indexes, runs the request and closes.
int RunDeleteCommand(const ParsedArgs& args)
{
    args.ExpectPositional(2);
    const auto& positional = args.Positional();
    ArchiveSession session;
    session.Open(positional[0], args);
    if (session.Engine().IsReadOnly())
        throw CliUsageError("cannot change '" + positional[0] + "': " + ReadOnlyText(positional[0]));

    // All names are resolved while the request is built, before the run starts, so one unknown
    // name raises CliUsageError with nothing deleted.
    const DeleteRequest request{.engine = &session.Engine(),
                                .indexes = session.Resolve({positional.begin() + 1, positional.end()})};

    CTerminalObserver observer(nullptr);
    int status = RunOnTerminal(request, observer);
    // Close is called even after a run with failures, and its own failure replaces the run's
    // status.
    if (!session.Close())
        status = exitSomeFailed;
    return status;
}
