#include "CommandLineInfo.h"

#ifndef KESTRUNE_VERSION
#define KESTRUNE_VERSION "1.0"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: kestrune [ARCHIVE]\n"
    "       kestrune --extract-here ARCHIVE...\n"
    "       kestrune --extract-to DIR ARCHIVE...\n"
    "       kestrune --extract-ask ARCHIVE...\n"
    "       kestrune --add-to ARCHIVE FILE...\n"
    "       kestrune --compress FILE...\n"
    "       kestrune --help | --version\n"
    "\n"
    "Kestrune, an archive manager for ZIP archives; tar, 7z, RAR, ISO and other formats open read-only.\n"
    "Without an action it opens ARCHIVE (or no archive) in its window.\n"
    "\n"
    "The file manager's actions run in their progress window, without the main window; they end without a\n"
    "message when everything went well:\n"
    "  --extract-here ARCHIVE...    extract each archive beside itself, in a new folder named after it\n"
    "                               unless everything in it lies under one top folder (a single\n"
    "                               compressed file, notes.txt.gz, comes out as itself)\n"
    "  --extract-to DIR ARCHIVE...  extract each archive into DIR the same way\n"
    "  --extract-ask ARCHIVE...     ask for the folder first, then extract the same way\n"
    "  --add-to ARCHIVE FILE...     add the files (folders with everything beneath them), named below\n"
    "                               their folder; ARCHIVE is created when missing\n"
    "  --compress FILE...           the same into a new NAME.zip beside the first file\n"
    "An existing folder or archive is never written over: \"photos (2)\", \"report (2).zip\" are taken\n"
    "instead. Exit status: 0 when every run ended without an error, 1 otherwise, 2 for arguments that name\n"
    "no archive.\n"
    "\n"
    "Other options:\n"
    "  -Embedding, -Automation      start without the splash window\n"
    "  --help                       print this text and exit\n"
    "  --version                    print the version and exit\n"
    "The Qt toolkit's own options (such as -platform NAME) are taken as well.\n"
    "\n"
    "kestrune-cli(1) does the same work from a terminal.\n";

} // namespace

std::optional<std::string> CommandLineInfo(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h")
            return std::string(kUsage);
        if (argument == "--version")
            return std::string("kestrune " KESTRUNE_VERSION "\n");
    }
    return std::nullopt;
}
