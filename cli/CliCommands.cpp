// The table of kestrune-cli commands: name, usage, help text, accepted options and the code that runs it.
#include "CliCommands.h"

const std::vector<CliCommand>& CliCommandTable()
{
    static const std::vector<CliCommand> table = {
        {"list", "list ARCHIVE",
         "Prints one line per entry in index order: SIZE<TAB>PACKED<TAB>CRC<TAB>NAME.\n"
         "Sizes are in bytes, CRC is 8 lower-case hex digits, NAME uses '/' and folders end in '/'.\n"
         "Control characters in a name are printed as \\xNN.",
         {}, RunListCommand},
        {"test", "test ARCHIVE",
         "Reads every file entry and checks its CRC. Failing entries are named on stderr.\n"
         "Encrypted entries ask for the password on the terminal (asked once, used for every entry);\n"
         "with --password-stdin one line of standard input is the password.",
         {{"--password-stdin"}, {}}, RunTestCommand},
        {"extract", "extract [--full-path] [--overwrite] [--password-stdin] ARCHIVE DEST [NAME...]",
         "Writes entries under the folder DEST (created when missing). NAME is an entry or a folder\n"
         "as `list` prints it; a folder stands for everything beneath it; no NAME means every entry.\n"
         "  --full-path       recreate the stored folders under DEST (default: bare names)\n"
         "  --overwrite       replace existing files (default: an existing file is kept, the entry skipped)\n"
         "  --password-stdin  read the password as one line of standard input instead of asking on\n"
         "                    the terminal; it serves every encrypted entry\n"
         "Nothing is ever written outside DEST; an entry that would be fails with a message.",
         {{"--full-path", "--overwrite", "--password-stdin"}, {}}, RunExtractCommand},
        {"add",
         "add [--full-path] [--level N] [--password-stdin] ARCHIVE PATH...\n"
         "  kestrune-cli add [--full-path] [--level N] [--password-stdin] --folder DIR ARCHIVE",
         "Adds files (PATH...; a folder among them is added with everything beneath it) or, with\n"
         "--folder DIR, the contents of DIR stored relative to DIR. ARCHIVE is created when it does\n"
         "not exist. Symbolic links are stored as links, never followed.\n"
         "  --full-path       store each item's whole path (without the leading '/')\n"
         "  --level N         compression level 0 (stored) to 9 (strongest, the default)\n"
         "  --password-stdin  encrypt every item with the password read as one line of standard input\n"
         "                    (add never asks on the terminal; without this option nothing is encrypted)",
         {{"--full-path", "--password-stdin"}, {"--level", "--folder"}}, RunAddCommand},
        {"delete", "delete ARCHIVE NAME...",
         "Removes the named entries; a folder NAME removes the folder and everything beneath it.\n"
         "An unknown NAME stops the command before anything is deleted.",
         {}, RunDeleteCommand},
        {"comment", "comment ARCHIVE [--entry NAME] [--set TEXT]",
         "Shows the archive comment, or with --entry the comment of the entry NAME.\n"
         "With --set TEXT the comment becomes TEXT (an empty TEXT removes it).",
         {{}, {"--entry", "--set"}}, RunCommentCommand},
    };
    return table;
}
