// kestrune-cli convert: a new ZIP archive holding every entry of an archive of any format the program reads.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "LevelOption.h"
#include "OutputGuard.h"
#include "PasswordSource.h"
#include "RunOnTerminal.h"
#include "TerminalText.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The output's folder must be there, and the output no folder: refused before the archive is read.
void CheckOutput(const std::string& output)
{
    std::error_code ec;
    const fs::path out(output);
    if (fs::is_directory(out, ec))
        throw CliUsageError("'" + output + "' is a folder; name the ZIP archive to write");
    const fs::path parent = out.has_parent_path() ? out.parent_path() : fs::path(".");
    if (!fs::is_directory(parent, ec))
        throw CliUsageError("cannot write '" + output + "': no folder '" + parent.string() + "'");
}

// The file under path now (device and inode), to tell afterwards whether the run put a new one there.
std::optional<std::pair<dev_t, ino_t>> FileAt(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return std::make_pair(st.st_dev, st.st_ino);
}

} // namespace

int RunConvertCommand(const ParsedArgs& args)
{
    args.ExpectPositional(2, 2);
    const std::string& input = args.Positional()[0];
    const std::string& output = args.Positional()[1];
    ConvertRequest request{.output = output,
                           .level = ParseLevel(args, -1),
                           .encryptWithAes = args.Has("--aes")};
    const bool encrypt = args.Has("--password-stdin");
    if (request.encryptWithAes && !encrypt)
        throw CliArgumentError("--aes encrypts with the password of --password-stdin; give both");
    CheckOutput(output);
    try {
        RefuseOutputOnto(output, input);
    } catch (const std::exception& e) {
        throw CliUsageError(e.what());
    }

    // The password to encrypt with is read before anything is read or written. An empty line is refused: the
    // engine would take it for "no password" and store the entries in the clear.
    PasswordSource stdinPassword(PasswordSource::fromStdin);
    if (encrypt && (!stdinPassword.Get(output, request.password) || request.password.empty()))
        throw CliUsageError("empty password: --password-stdin read no password to encrypt with; nothing written");

    ArchiveSession session;
    session.Open(input);
    request.engine = &session.Engine();
    // Encrypted entries of the archive read are asked for on the terminal.
    PasswordSource terminalPasswords(PasswordSource::fromTerminal);
    CTerminalObserver observer(&terminalPasswords);
    const auto before = FileAt(output);
    const int status = RunOnTerminal(request, observer);
    const auto after = FileAt(output);
    // A run that did not convert every entry writes nothing: said, so nobody looks for a half archive.
    if (status != exitOk && before == after)
        PrintLine(stderr, "kestrune-cli convert: " + std::string(before ? "'" + output + "' was left as it was"
                                                                        : "'" + output + "' was not written"));
    return status;
}
