// kestrune-sfx-stub: the self-extractor. Finds the ZIP archive appended to its own file and extracts it
// into a folder the user names on the terminal.
#include "ExitStatus.h"
#include "PasswordSource.h"
#include "RunOnTerminal.h"
#include "SfxTerminal.h"
#include "TerminalObserver.h"
#include "TerminalText.h"
#include "ZipEngine.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSelf = "/proc/self/exe";

// The default destination: a folder named after this program (without its extension) in the current
// folder; when a file of that name is there (this program itself, say) the folder gets a suffix.
std::string DefaultDestination()
{
    std::error_code ec;
    std::string name = fs::read_symlink(kSelf, ec).filename().string();
    if (name.empty())
        name = "archive";
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    std::string folder = (fs::current_path(ec) / name).string();
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        folder += "-files";
    return folder;
}

void PrintHelp()
{
    std::printf("Usage: %s [--overwrite] [DEST]\n\n"
                "Extracts the ZIP archive held in this program into the folder DEST. Without DEST it asks\n"
                "on the terminal, suggesting a folder named after the program in the current folder.\n"
                "Existing files are kept unless --overwrite is given. Passwords are asked on the terminal.\n"
                "Exit status: 0 all extracted, 1 some entries failed or the archive is damaged (what can be\n"
                "read is extracted, and the damage said in one line), 2 nothing could be done.\n",
                "kestrune-sfx");
}

} // namespace

int main(int argc, char** argv)
{
    bool overwrite = false;
    std::string destination;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return exitOk;
        }
        if (arg == "--overwrite")
            overwrite = true;
        else if (destination.empty() && (arg.empty() || arg[0] != '-'))
            destination = arg;
        else {
            PrintLine(stderr, "kestrune-sfx: unknown argument '" + arg + "' (see --help)");
            return exitCannotRun;
        }
    }

    CZipEngine engine;
    try {
        engine.Open(kSelf, CZipEngine::zipOpenReadOnly);
    } catch (const std::exception& e) {
        PrintLine(stderr, "kestrune-sfx: no archive found in this program: " + DescribeException(e));
        return exitCannotRun;
    }
    if (const std::string notice = engine.GetJournalNotice(); !notice.empty())
        PrintLine(stderr, "kestrune-sfx: " + notice);

    const uint32_t count = engine.GetEntryCount();
    uint64_t total = 0;
    EntryInfo info;
    for (uint32_t i = 0; i < count; ++i)
        if (engine.GetEntryInfo(i, info) && !info.isFolder)
            total += info.uncompressedSize;
    std::fprintf(stderr, "Kestrune self-extractor: %u entries, %llu bytes\n", count,
                 static_cast<unsigned long long>(total));
    if (destination.empty())
        destination = AskDestination(DefaultDestination());

    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec || !fs::is_directory(destination, ec)) {
        PrintLine(stderr, "kestrune-sfx: cannot make the folder '" + destination +
                              "': " + (ec ? ec.message() : std::string("a file of that name is there")));
        return exitCannotRun;
    }

    // The same extract run as kestrune-cli's, on the same terminal observer: full paths, existing files kept
    // unless --overwrite, passwords asked on the terminal, Ctrl-C stopping inside the entry in progress.
    std::vector<uint32_t> all(count);
    std::iota(all.begin(), all.end(), 0u);
    const ExtractRequest request{.engine = &engine,
                                 .indexes = std::move(all),
                                 .destination = destination,
                                 .withFolders = true,
                                 .overwriteExisting = overwrite};
    PasswordSource passwords(PasswordSource::fromTerminal);
    CTerminalObserver observer(&passwords, "kestrune-sfx");
    const int status = RunOnTerminal(request, observer);
    try {
        engine.Close(CZipEngine::afterAbandon);
    } catch (const std::exception&) {
    }
    if (status == exitOk)
        PrintLine(stderr, "Extracted into " + destination);
    return status;
}
