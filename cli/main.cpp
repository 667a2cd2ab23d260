// kestrune-cli: the archive runs of Kestrune from a terminal; dispatches to the command table.
#include "ByteBuffer.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "TerminalText.h"
#include "OtherFormats.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when no command was given,
// so a pipe gets no help text as data.
void PrintOverview(FILE* out)
{
    std::fprintf(out,
                 "Usage: kestrune-cli COMMAND [OPTIONS] ARGUMENTS\n"
                 "       kestrune-cli COMMAND --help\n\n"
                 "Lists, tests and extracts ZIP archives and, read-only, tar (plain or compressed), 7z, RAR,\n"
                 "ISO 9660, cpio, ar/.deb, CAB, LHA, XAR and single compressed files (.gz, .xz, ...).\n"
                 "Writes ZIP: adds to and changes ZIP archives, and converts the others into one.\n\n"
                 "Commands:\n");
    // These lines come from the same table FindCommand searches, so a command added there is
    // listed here too.
    for (const CliCommand& command : CliCommandTable())
        std::fprintf(out, "  kestrune-cli %s\n", command.usage.c_str());
    std::fprintf(out,
                 "\nExit status: 0 everything succeeded, 1 some entries failed (each named on stderr),\n"
                 "2 the command could not run (bad arguments, archive cannot be opened, unknown name).\n"
                 "Passwords are never taken from the command line. A progress bar is drawn on stderr\n"
                 "when it is a terminal.\n\n"
                 "A change that is killed or cut by a power failure leaves a journal beside the archive;\n"
                 "other programs may find the archive damaged until Kestrune opens it once (any command,\n"
                 "list included), which resolves the journal. A command that meets another Kestrune\n"
                 "process writing the archive reads it as it was before that write, or fails.\n");
}

void PrintCommandHelp(const CliCommand& command)
{
    std::printf("Usage: kestrune-cli %s\n\n%s\n", command.usage.c_str(), command.help.c_str());
}

// The match is exact, letter case included. The pointer goes into the table itself and main uses
// it until it returns, so the table has to outlive the call.
const CliCommand* FindCommand(const std::string& name)
{
    for (const CliCommand& command : CliCommandTable())
        if (command.name == name)
            return &command;
    return nullptr;
}

} // namespace

// Help requests are settled first, then the command is looked up, and its arguments are parsed
// against its own options. What its run function returns becomes the exit status.
int main(int argc, char** argv)
{
    KeepFreedBuffersForReuse();
    UseOtherFormats();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintOverview(stderr);
        return exitCannotRun;
    }
    // Tested before the table, so a table entry named "help" could never be run.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        // An unknown name after help is no error: "help nosuch" falls through to the overview and
        // still returns exitOk.
        if (args.size() > 1) {
            if (const CliCommand* command = FindCommand(args[1])) {
                PrintCommandHelp(*command);
                return exitOk;
            }
        }
        PrintOverview(stdout);
        return exitOk;
    }
    const CliCommand* command = FindCommand(args[0]);
    if (!command) {
        // The name is outside text, so it goes through PrintLine: an escape byte in it shows as
        // \x1b and does not reach the terminal raw.
        PrintLine(stderr, "kestrune-cli: unknown command '" + args[0] + "' (see kestrune-cli --help)");
        return exitCannotRun;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help is looked for before parsing, so it works even beside arguments that would be refused.
    // The scan stops at "--", which lets a file named "-h" be given after it.
    for (const std::string& arg : rest) {
        if (arg == "--")
            break;
        if (arg == "--help" || arg == "-h") {
            PrintCommandHelp(*command);
            return exitOk;
        }
    }
    try {
        // Parsing sits inside the try, so what it raises is reported like a failure of the command
        // itself.
        ParsedArgs parsed(rest, command->options);
        return command->run(parsed);
    } catch (const CliArgumentError& e) {
        // Wrong arguments, such as --level 11, get the usage line as well; other failures get the
        // message alone.
        PrintLine(stderr, "kestrune-cli " + command->name + ": " + e.what());
        std::fprintf(stderr, "Usage: kestrune-cli %s\n", command->usage.c_str());
        return exitCannotRun;
    } catch (const std::exception& e) { // CliUsageError and whatever the engine raised
        PrintLine(stderr, "kestrune-cli " + command->name + ": " + e.what());
        return exitCannotRun;
    }
}
