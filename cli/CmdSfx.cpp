// kestrune-cli sfx: a self-extracting program made of the extractor stub and the archive.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "SfxBuilder.h"

#include <cstdio>

int RunSfxCommand(const ParsedArgs& args)
{
    args.ExpectPositional(2, 2);
    ArchiveSession session;
    session.Open(args.Positional()[0]);
    try {
        if (!CreateSfx(session.Doc(), args.Positional()[1]))
            std::fprintf(stderr, "kestrune-cli sfx: the archive could not be opened again after writing\n");
    } catch (const CFileException& e) {
        throw CliUsageError(e.GetErrorMessage());
    }
    return exitOk;
}
