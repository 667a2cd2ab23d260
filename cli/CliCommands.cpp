// The table of kestrune-cli commands: name, usage, help text, accepted options and the code that runs it.
#include "CliCommands.h"

// The option that reads names written in a character set other than UTF-8 or code page 437.
#define ENCODING_HELP                                                                                          \
    "  --encoding NAME   decode the stored names with the character set NAME (iconv's names: CP866,\n"          \
    "                    SHIFT_JIS, CP1251, ...) instead of UTF-8 or code page 437; names marked UTF-8\n"      \
    "                    stay UTF-8"

// Returns the fixed table that ties each subcommand's name to its usage, its help text, the
// options it accepts and the function that runs it. A record's options have the type the
// ParsedArgs constructor checks arguments against, and the run function takes the resulting
// ParsedArgs. An option therefore has to be known in two places: unlisted here it is rejected as
// unknown, and listed here but not read by the run function it is accepted without effect.
// Positional counts are not part of a record; run functions such as RunDeleteCommand check them
// with ExpectPositional, so the synopsis has to be kept in step by hand.
const std::vector<CliCommand>& CliCommandTable()
{
    // Each record is filled by position: name, usage, help, options, run function. Inside options
    // the first brace list holds flags and the second holds options that take a value, and the
    // list chosen changes the parse: with --level in the second, "--level 5 a.zip b" leaves two
    // positionals, while in the first the 5 would become the archive name. An empty {} accepts no
    // option at all. ENCODING_HELP is a string literal joined to the text before it, so that text
    // must end in a line break. Usage follows "kestrune-cli ", which is why add's second synopsis
    // line spells the program name out itself.
    static const std::vector<CliCommand> table = {
        {"list", "list [--password-stdin] [--encoding NAME] ARCHIVE",
         "Prints one line per entry in index order: SIZE<TAB>PACKED<TAB>CRC<TAB>NAME.\n"
         "Sizes are in bytes, CRC is 8 lower-case hex digits, NAME uses '/' and folders end in '/'.\n"
         "An archive of another format (tar, 7z, ...) has no packed size or CRC per entry: both are\n"
         "printed as '-'.\n"
         "Control characters in a name are printed as \\xNN. A damaged archive is listed as far as it\n"
         "can be read, then said in one line on stderr (exit status 1).\n"
         "A 7z archive whose names are encrypted lists only with its password, asked on the terminal;\n"
         "  --password-stdin  read that password as one line of standard input instead\n" ENCODING_HELP,
         {{"--password-stdin"}, {"--encoding"}}, RunListCommand},
        {"test", "test [--password-stdin] [--encoding NAME] ARCHIVE",
         "Reads every file entry and checks its CRC and that its local header agrees with the central\n"
         "directory. Failing entries are named on stderr. A damaged archive (wrong end records, a\n"
         "directory recovered from the local headers) is said in one line and ends with exit status 1,\n"
         "even when every entry found tests good.\n"
         "Encrypted entries ask for the password on the terminal (asked once, used for every entry\n"
         "until one finds it wrong, when that entry asks again); with --password-stdin one line of\n"
         "standard input is the password.\n" ENCODING_HELP,
         {{"--password-stdin"}, {"--encoding"}}, RunTestCommand},
        {"extract", "extract [--full-path] [--overwrite] [--password-stdin] [--encoding NAME] ARCHIVE DEST [NAME...]",
         "Writes entries under the folder DEST (created when missing; a DEST it made and wrote nothing\n"
         "into is removed again). NAME is an entry or a folder\n"
         "as `list` prints it; a folder stands for everything beneath it; no NAME means every entry.\n"
         "  --full-path       recreate the stored folders under DEST (default: bare names, no folders;\n"
         "                    files of one name from different folders become \"a (2).txt\", ...)\n"
         "  --overwrite       replace existing files (default: an existing file is kept, the entry skipped)\n"
         "  --password-stdin  read the password as one line of standard input instead of asking on\n"
         "                    the terminal; it serves every encrypted entry\n"
         "Nothing is ever written outside DEST; an entry that would be fails with a message. A name\n"
         "the archive holds twice is written under the next number no entry uses. A damaged archive is\n"
         "extracted as far as it can be read, then said in one line (exit status 1).\n" ENCODING_HELP,
         {{"--full-path", "--overwrite", "--password-stdin"}, {"--encoding"}}, RunExtractCommand},
        {"add",
         "add [--full-path] [--level N] [--password-stdin [--aes]] ARCHIVE PATH...\n"
         "  kestrune-cli add [--full-path] [--level N] [--password-stdin [--aes]] --folder DIR ARCHIVE",
         "Adds files (PATH...; a folder among them is added under its own name with everything\n"
         "beneath it, in its tree) or, with --folder DIR, the contents of DIR stored relative to\n"
         "DIR. ARCHIVE is created when it does not exist. Symbolic links are stored as links, never\n"
         "followed. An item whose name the archive already holds replaces that entry (the archive\n"
         "never holds a name twice); two PATHs of one name from different folders are refused\n"
         "unless --full-path keeps them apart. An item that would make a file and a folder of one\n"
         "name (a file 'a' beside entries 'a/...') is left out and named as failed.\n"
         "  --full-path       store each item's whole path (without the leading '/')\n"
         "  --level N         compression level 0 (stored) to 9 (strong, the default); 10 (Ultra) is the\n"
         "                    smallest output at about ten times the time\n"
         "  --password-stdin  encrypt every item with the password read as one line of standard input\n"
         "                    (add never asks on the terminal; without this option nothing is encrypted)\n"
         "  --aes             encrypt with WinZip AES-256 instead of the traditional ZIP encryption\n"
         "                    (stronger; older unzip programs cannot read it)",
         {{"--full-path", "--password-stdin", "--aes"}, {"--level", "--folder"}}, RunAddCommand},
        {"delete", "delete [--encoding NAME] ARCHIVE NAME...",
         "Removes the named entries; a folder NAME removes the folder and everything beneath it.\n"
         "An unknown NAME stops the command before anything is deleted. NAME is matched as `list`\n"
         "prints it with the same --encoding.\n" ENCODING_HELP,
         {{}, {"--encoding"}}, RunDeleteCommand},
        {"comment", "comment [--encoding NAME] ARCHIVE [--entry NAME] [--set TEXT]",
         "Shows the archive comment, or with --entry the comment of the entry NAME (as `list` prints\n"
         "it with the same --encoding). With --set TEXT the comment becomes TEXT (an empty TEXT\n"
         "removes it).\n" ENCODING_HELP,
         {{}, {"--entry", "--set", "--encoding"}}, RunCommentCommand},
        {"report", "report ARCHIVE OUT.htm",
         "Writes the archive's file list as an HTML page to OUT.htm (replaced when it exists): one row\n"
         "per file entry with its name, time, packed and original size, ratio and folder.",
         {}, RunReportCommand},
        {"sfx", "sfx ARCHIVE OUT",
         "Makes OUT a self-extracting program: the extractor followed by ARCHIVE, its offsets moved past\n"
         "the extractor (OUT is replaced when it exists, and is made executable). Running OUT asks for a\n"
         "destination folder (default: a folder named after OUT in the current folder), asks passwords on\n"
         "the terminal and extracts every entry there; `OUT --help` tells more. OUT is also a ZIP archive\n"
         "other tools read.",
         {}, RunSfxCommand},
        {"backup", "backup FOLDER ARCHIVE",
         "Packs FOLDER with everything beneath it into a new archive ARCHIVE (replaced when it exists),\n"
         "each entry under its full path without the leading '/', at the strongest compression, without\n"
         "a password. Ctrl-C stops before the next item; the archive then holds what was added.",
         {}, RunBackupCommand},
        {"convert", "convert [--level N] [--password-stdin [--aes]] ARCHIVE OUT.zip",
         "Writes a new ZIP archive OUT.zip holding every entry of ARCHIVE, which may be of any format\n"
         "kestrune-cli reads (a ZIP archive gives a clean copy): the same names, times, Unix modes,\n"
         "empty folders, symbolic links as links; a hard link becomes a file with its target's data.\n"
         "A name the archive holds twice is stored under the next number no entry uses. OUT.zip is\n"
         "written under a temporary name beside it and takes its place (replacing what was there)\n"
         "only when every entry went in: an entry that cannot be read (damaged, a device node, an\n"
         "unusable name) is named on stderr and nothing is written (exit status 1), as after Ctrl-C.\n"
         "Encrypted entries of ARCHIVE ask for their password on the terminal.\n"
         "  --level N         compression level 0 (stored) to 9; 6 is the default; 10 (Ultra) is the\n"
         "                    smallest output at about ten times the time\n"
         "  --password-stdin  encrypt every entry with the password read as one line of standard input\n"
         "  --aes             encrypt with WinZip AES-256 instead of the traditional ZIP encryption",
         {{"--password-stdin", "--aes"}, {"--level"}}, RunConvertCommand},
    };
    // The table is built on the first call and lives until the program ends, so references to its
    // records and their texts stay valid after the return. Being const, it cannot be resized by a
    // caller, which would move the records.
    return table;
}
