// kestrune-cli extract: the extract run over named entries and folders, or over every entry.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "RunOnTerminal.h"

#include <cstdio>
#include <numeric>

// Extracts either the named entries or the whole archive into the destination, the second
// positional. One PasswordSource serves both the opening of the archive and the run itself, so it
// is created before the session and outlives both uses. The run's status is the command's result.
int RunExtractCommand(const ParsedArgs& args)
{
    args.ExpectPositional(2);
    const auto& positional = args.Positional();
    PasswordSource passwords(args.Has("--password-stdin") ? PasswordSource::fromStdin : PasswordSource::fromTerminal);
    ArchiveSession session;
    // Must come before Open, because an archive with encrypted names needs its password while it
    // is being opened.
    session.SetPasswords(&passwords);
    session.Open(positional[0], args);

    // The minimum of two positionals checked above keeps this start within range; with exactly two
    // the list is empty.
    std::vector<std::string> names(positional.begin() + 2, positional.end());
    std::vector<uint32_t> indexes;
    if (names.empty()) {
        indexes.resize(session.Engine().GetEntryCount());
        // Without names, each index from 0 is selected: an archive of 3 entries gives 0, 1, 2, and
        // an empty one gives an empty list.
        std::iota(indexes.begin(), indexes.end(), 0u);
    } else {
        indexes = session.Resolve(names);
    }

    const ExtractRequest request{.engine = &session.Engine(),
                                 .indexes = indexes,
                                 .destination = positional[1],
                                 .withFolders = args.Has("--full-path"),
                                 .overwriteExisting = args.Has("--overwrite")};

    CTerminalObserver observer(&passwords);
    return RunOnTerminal(request, observer);
}
