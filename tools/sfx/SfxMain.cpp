// kestrune-sfx-stub: the self-extractor. Finds the ZIP archive appended to its own file and extracts it
// into a folder the user names on the terminal.
#include "PasswordSource.h"
#include "SfxTerminal.h"
#include "TerminalText.h"
#include "ZipEngine.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Exit statuses as kestrune-cli has them.
enum { exitOk = 0, exitSomeFailed = 1, exitCannotRun = 2 };

constexpr const char* kSelf = "/proc/self/exe";
constexpr int kPasswordTries = 3;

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
                "Exit status: 0 all extracted, 1 some entries failed, 2 nothing could be done.\n",
                "kestrune-sfx");
}

// Extracts one entry; asks for the password of an encrypted entry (again when it was wrong). Without
// overwrite, whatever is already at the target is kept and `kept` set. Returns "" when done or kept, else
// the reason it failed.
std::string ExtractOne(CZipEngine& engine, uint32_t index, const EntryInfo& info, const std::string& destination,
                       bool overwrite, bool& kept, std::string& password, bool& havePassword, CSfxProgress& progress)
{
    for (int attempt = 0;; ++attempt) {
        if (info.IsEncrypted() && !info.isFolder) {
            if (!havePassword) {
                progress.ClearLine();
                PasswordSource source(PasswordSource::fromTerminal);
                if (!source.Get(info.fileName, password))
                    return "skipped, no password given";
                havePassword = true;
            }
            if (!engine.SetPassword(password.c_str())) {
                havePassword = false;
                return "the password holds characters outside ASCII";
            }
        }
        try {
            const auto result = overwrite ? (engine.ExtractEntry(index, destination, true) ? CZipEngine::extracted
                                                                                          : CZipEngine::extractedBadData)
                                          : engine.ExtractEntryKeeping(index, destination, true);
            engine.SetPassword(nullptr);
            kept = result == CZipEngine::keptExisting;
            return result == CZipEngine::extractedBadData ? CZipException::ErrorText(CZipException::extractedBadData)
                                                          : std::string();
        } catch (const CZipException& e) {
            engine.SetPassword(nullptr);
            if (e.m_iCause == CZipException::badPassword && attempt + 1 < kPasswordTries) {
                progress.ClearLine();
                PrintLine(stderr, info.fileName + ": wrong password");
                havePassword = false;
                continue;
            }
            return DescribeException(e);
        } catch (const std::exception& e) {
            engine.SetPassword(nullptr);
            return DescribeException(e);
        }
    }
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

    CSfxProgress progress(total);
    engine.RegisterCallback(&progress, cbExtract);
    std::string password;
    bool havePassword = false;
    int failures = 0, keptCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!engine.GetEntryInfo(i, info))
            continue;
        progress.StartEntry(info.fileName);
        std::string failure;
        bool kept = false;
        try {
            failure = ExtractOne(engine, i, info, destination, overwrite, kept, password, havePassword, progress);
        } catch (const std::exception& e) {
            failure = DescribeException(e);
        }
        if (kept && !info.isFolder) {
            progress.ClearLine();
            PrintLine(stderr, info.fileName + ": exists, kept (run with --overwrite to replace it)");
            ++keptCount;
        }
        if (!failure.empty()) {
            progress.ClearLine();
            PrintLine(stderr, info.fileName + ": " + failure);
            ++failures;
        }
    }
    try {
        engine.ApplyPendingFolderAttributes();
    } catch (const std::exception& e) {
        progress.ClearLine();
        PrintLine(stderr, destination + ": " + DescribeException(e));
        ++failures;
    }
    engine.RegisterCallback(nullptr, cbExtract);
    progress.ClearLine();
    try {
        engine.Close(CZipEngine::afterAbandon);
    } catch (const std::exception&) {
    }
    if (keptCount)
        std::fprintf(stderr, "kestrune-sfx: %d skipped: already there\n", keptCount);
    if (failures)
        std::fprintf(stderr, "kestrune-sfx: %d entries failed\n", failures);
    else
        PrintLine(stderr, "Extracted into " + destination);
    return failures ? exitSomeFailed : exitOk;
}
