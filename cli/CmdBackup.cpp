// kestrune-cli backup: a folder with everything beneath it packed into a new archive under full paths.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "FolderBackup.h"
#include "RunOnTerminal.h"
#include "TerminalObserver.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

CancelEvent* g_cancel = nullptr;

// The first Ctrl-C stops the run before its next item; the archive is then closed with what it holds.
extern "C" void OnBackupInterrupt(int)
{
    if (g_cancel)
        g_cancel->Signal();
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

int RunBackupCommand(const ParsedArgs& args)
{
    args.ExpectPositional(2, 2);
    std::error_code ec;
    const std::string given = args.Positional()[0];
    if (!fs::is_directory(given, ec))
        throw CliUsageError("'" + given + "' is not a folder");
    std::string folder = fs::absolute(given, ec).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string archive = args.Positional()[1];
    if (fs::is_directory(archive, ec))
        throw CliUsageError("'" + archive + "' is a folder");

    ArchiveSession session; // a document without an archive: the backup uses its open policy only
    CTerminalObserver observer(nullptr);
    CancelEvent cancel;
    g_cancel = &cancel;
    struct sigaction action = {}, previous = {};
    action.sa_handler = OnBackupInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
    BackupOutcome outcome;
    try {
        outcome = RunFolderBackup(session.Doc(), folder, archive, observer, cancel);
    } catch (...) {
        sigaction(SIGINT, &previous, nullptr);
        g_cancel = nullptr;
        throw;
    }
    sigaction(SIGINT, &previous, nullptr);
    g_cancel = nullptr;
    observer.Finish();

    if (!outcome.created) {
        const std::string& reason = session.Doc().OpenFailure();
        throw CliUsageError("cannot create the archive '" + archive + "'" + (reason.empty() ? "" : ": " + reason));
    }
    return ReportOutcome(outcome.run, observer) ? exitOk : exitSomeFailed;
}
