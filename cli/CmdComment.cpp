// kestrune-cli comment: shows or sets the archive comment or one entry's comment.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "TerminalText.h"

#include <unistd.h>

#include <cstdio>

namespace {

// As stored when piped; on a terminal with its control characters escaped (line breaks and tabs kept).
void PrintComment(const std::string& comment)
{
    // Escaping applies only when standard output is a terminal, so a pipe or a file receives the
    // stored bytes unchanged.
    const std::string shown = ::isatty(STDOUT_FILENO) == 1 ? TerminalSafe(comment, true) : comment;
    // Writing by length keeps a zero byte inside the comment from cutting the output short.
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    // A missing final line break is added so that a shell prompt starts on its own line; an empty
    // comment prints nothing at all, not even a blank line.
    if (!comment.empty() && comment.back() != '\n')
        std::fputc('\n', stdout);
}

} // namespace

// Works in two halves after the archive is opened: without --set it prints the comment and
// returns, with --set it stores the new text, then saves and closes. The target is the whole
// archive unless --entry names one entry. Cases that stop the command beforehand raise
// CliUsageError, while a refused or failed change is reported on stderr and gives exitSomeFailed.
int RunCommentCommand(const ParsedArgs& args)
{
    args.ExpectPositional(1, 1);
    const std::string& path = args.Positional()[0];
    ArchiveSession session;
    session.Open(path, args);
    CZipEngine& engine = session.Engine();

    bool forEntry = args.Has("--entry");
    // Resolved before showing or changing anything, so a name without an entry ends the command
    // here. The 0 is a filler for the archive case and is not used as an index there.
    uint32_t index = forEntry ? session.ResolveSingle(args.Value("--entry")) : 0;

    // Has is asked instead of testing the value for "", because an empty text is a valid new
    // comment: "--set=" must reach the setter and not show the old one.
    if (!args.Has("--set")) {
        if (forEntry) {
            EntryInfo info;
            engine.GetEntryInfo(index, info);
            PrintComment(info.comment);
        } else {
            PrintComment(engine.GetArchiveComment());
        }
        return exitOk;
    }

    // Checked only on the way to a change, so the comment of a read-only archive can still be
    // shown.
    if (engine.IsReadOnly())
        throw CliUsageError("cannot change '" + path + "': " + ReadOnlyText(path));
    const std::string text = args.Value("--set");
    bool done = false;
    try {
        // Failure comes in two forms, an exception carrying a reason or a plain false; both return
        // before SaveModified and Close are reached.
        done = forEntry ? engine.SetEntryComment(index, text) : engine.SetArchiveComment(text);
    } catch (const std::exception& e) {
        PrintLine(stderr, (forEntry ? args.Value("--entry") : path) + ": " + DescribeException(e));
        return exitSomeFailed;
    }
    if (!done) {
        PrintLine(stderr, (forEntry ? args.Value("--entry") : path) + ": the comment was not accepted");
        return exitSomeFailed;
    }
    session.Doc().SaveModified();
    // The change counts as done only when Close succeeds, since that is where the central
    // directory is written.
    return session.Close() ? exitOk : exitSomeFailed;
}
