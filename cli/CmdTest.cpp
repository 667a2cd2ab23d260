// kestrune-cli test: the test run over every entry of the archive.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "RunOnTerminal.h"

#include <cstdio>

namespace {

// The test run asks no password of its own; when the archive holds encrypted entries the password is
// asked once up front and set on the engine for the whole run.
void SetPasswordForEncryptedEntries(CZipEngine& engine, PasswordSource& passwords)
{
    EntryInfo info;
    for (uint32_t i = 0, n = engine.GetEntryCount(); i < n; ++i) {
        if (!engine.GetEntryInfo(i, info) || info.isFolder || !info.IsEncrypted())
            continue;
        std::string password;
        if (passwords.Get(info.fileName, password) && !engine.SetPassword(password.c_str()))
            std::fputs("kestrune-cli: the password holds characters outside ASCII; not used\n", stderr);
        return;
    }
}

} // namespace

int RunTestCommand(const ParsedArgs& args)
{
    args.ExpectPositional(1, 1);
    PasswordSource passwords(args.Has("--password-stdin") ? PasswordSource::fromStdin : PasswordSource::fromTerminal);
    ArchiveSession session;
    session.SetPasswords(&passwords);
    session.Open(args.Positional()[0], args);

    SetPasswordForEncryptedEntries(session.Engine(), passwords);

    CTerminalObserver observer(&passwords);
    return RunOnTerminal(TestRequest{.engine = &session.Engine()}, observer);
}
