// kestrune-cli add: the add run in files mode (PATH...) or folder mode (--folder DIR).
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "ItemRequests.h"
#include "LevelOption.h"
#include "PasswordSource.h"
#include "RunOnTerminal.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Absolute, without trailing '/', and present (a symbolic link counts as present, it is stored as a link).
std::string CheckedAbsolute(const std::string& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        throw CliUsageError("cannot add '" + path + "': " + ec.message());
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    fs::file_status status = fs::symlink_status(text, ec);
    if (ec || !fs::exists(status))
        throw CliUsageError("cannot add '" + path + "': No such file or directory; nothing added");
    return text;
}

// Without whole paths an item is stored under its own name: two items of one name from different folders
// would land on one entry, the second replacing the first (or their trees mixing), and the command would
// still say it succeeded. Such a command is refused before anything is written. The same path given twice
// is one item.
void RefuseNameClashes(const std::vector<std::string>& paths)
{
    std::unordered_map<std::string, const std::string*> named; // stored name -> the path that has it
    for (const std::string& path : paths) {
        const std::string name = fs::path(path).filename().string();
        const auto [it, added] = named.emplace(name, &path);
        if (!added && *it->second != path)
            throw CliUsageError("'" + *it->second + "' and '" + path + "' would both be stored as '" + name +
                                "'; add them with --full-path or one at a time; nothing added");
    }
}

} // namespace

int RunAddCommand(const ParsedArgs& args)
{
    const auto& positional = args.Positional();
    bool folderMode = args.Has("--folder");
    if (folderMode)
        args.ExpectPositional(1, 1);
    else
        args.ExpectPositional(2);

    const AddRequest options{.storeFullPaths = args.Has("--full-path"),
                             .level = ParseLevel(args, 9),
                             .askPasswordPerItem = args.Has("--password-stdin"),
                             .encryptWithAes = args.Has("--aes")};
    if (options.encryptWithAes && !options.askPasswordPerItem)
        throw CliArgumentError("--aes encrypts with the password of --password-stdin; give both");
    std::vector<AddRequest> requests;
    if (folderMode) {
        std::string folder = CheckedAbsolute(args.Value("--folder"));
        if (!fs::is_directory(folder))
            throw CliUsageError("--folder '" + args.Value("--folder") + "' is not a folder");
        AddRequest& r = requests.emplace_back(options);
        r.baseFolder = folder;
        r.paths = {folder};
    } else {
        // Each item is stored below the folder it lies in, so a folder keeps its name and its tree (as zip -r
        // and 7-Zip store it). With bare names, files of one name in different subfolders replaced each
        // other.
        std::vector<std::string> paths;
        for (size_t i = 1; i < positional.size(); ++i)
            paths.push_back(CheckedAbsolute(positional[i]));
        if (!options.storeFullPaths)
            RefuseNameClashes(paths);
        for (AddRequest& request : RequestsForItems(nullptr, paths)) {
            AddRequest& r = requests.emplace_back(options);
            r.baseFolder = std::move(request.baseFolder);
            r.paths = std::move(request.paths);
        }
    }

    // The password is read before the archive is touched: an add that cannot encrypt writes nothing, not even
    // a new, empty archive. An empty line is refused, as the engine would take it for "no password" and store
    // the files in the clear.
    PasswordSource passwords(PasswordSource::fromStdin);
    std::string password;
    if (options.askPasswordPerItem && (!passwords.Get(positional[0], password) || password.empty()))
        throw CliUsageError("empty password: --password-stdin read no password to encrypt with; nothing added");

    ArchiveSession session;
    session.OpenOrCreate(positional[0]);

    CTerminalObserver observer(options.askPasswordPerItem ? &passwords : nullptr);
    int status = exitOk;
    for (AddRequest& request : requests) {
        request.engine = &session.Engine();
        bool cancelled = false;
        status = std::max(status, RunOnTerminal(request, observer, &cancelled));
        if (cancelled)
            break;
    }
    if (!session.Close())
        status = exitSomeFailed;
    return status;
}
