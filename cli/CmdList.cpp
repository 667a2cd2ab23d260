// kestrune-cli list: one line per entry, SIZE<TAB>PACKED<TAB>CRC<TAB>NAME, in index order.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "PasswordSource.h"
#include "TerminalText.h"

#include <cinttypes>
#include <cstdio>

int RunListCommand(const ParsedArgs& args)
{
    args.ExpectPositional(1, 1);
    // Asked only for an archive whose names are encrypted: a listing needs no other password.
    PasswordSource passwords(args.Has("--password-stdin") ? PasswordSource::fromStdin : PasswordSource::fromTerminal);
    ArchiveSession session;
    session.SetPasswords(&passwords);
    session.Open(args.Positional()[0], args);
    CZipEngine& engine = session.Engine();
    uint32_t count = engine.GetEntryCount();
    EntryInfo info;
    for (uint32_t i = 0; i < count; ++i) {
        if (!engine.GetEntryInfo(i, info))
            throw CliUsageError("cannot read entry " + std::to_string(i));
        // An archive of another format keeps no packed size or CRC per entry: "-" says so, where a 0 would
        // claim one.
        if (info.zipRecord)
            std::printf("%" PRIu64 "\t%" PRIu64 "\t%08" PRIx32 "\t%s\n", info.uncompressedSize, info.compressedSize,
                        info.crc, TerminalSafe(info.fileName).c_str());
        else
            std::printf("%" PRIu64 "\t-\t-\t%s\n", info.uncompressedSize, TerminalSafe(info.fileName).c_str());
    }
    if (std::fflush(stdout) != 0)
        return exitCannotRun;
    // What could be read is listed; a damaged archive is said so, and is no success.
    const std::vector<std::string> damage = engine.GetOpenWarnings();
    if (!damage.empty()) {
        PrintLine(stderr, "kestrune-cli: " + CZipEngine::DamageLine(damage));
        return exitSomeFailed;
    }
    return exitOk;
}
