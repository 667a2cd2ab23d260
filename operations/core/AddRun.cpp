// AddRun: adds files, or a folder with everything beneath it, into an engine's archive.
#include "Runs.h"

#include "AheadScope.h"
#include "ItemLoop.h"

#include "WalkFolder.h"
#include "ZipEngine.h"

#include <optional>

#include <sys/stat.h>

namespace {

// The run's items: the named files first, then each named folder's item followed by its walk.
// Paths that cannot be read any more are dropped. A named link to a folder is walked (the user chose
// that folder); any other link is an item of its own and is stored as a link. A path or walked item that
// cannot be added at all (a device, a folder that cannot be listed) is failed here.
std::vector<AddItem> CollectItems(const std::vector<std::string>& paths, RunContext& ctx)
{
    std::vector<AddItem> files, folders;
    std::vector<RunFailure> failures;
    for (size_t i = 0; i < paths.size(); ++i) {
        struct stat st {};
        if (::lstat(paths[i].c_str(), &st) != 0)
            continue;
        struct stat target {};
        if (S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && ::stat(paths[i].c_str(), &target) == 0 && S_ISDIR(target.st_mode)))
            folders.push_back(AddItem{paths[i], true, 0});
        else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
            files.push_back(AddItem{paths[i], false, static_cast<uint64_t>(st.st_size)});
        else
            failures.push_back(RunFailure{paths[i], CZipException::ErrorText(CZipException::notAnItem)});
    }
    std::vector<AddItem> items = std::move(files);
    for (const AddItem& folder : folders) {
        items.push_back(folder);
        WalkFolder(folder.path, items, &failures);
    }
    for (RunFailure& failure : failures)
        ctx.Fail(failure.name, std::move(failure.message));
    return items;
}

std::string TrimSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The chosen folder's own item in folder mode has no name below the base folder, so the engine stores
// nothing for it; that is expected, not a failure.
bool IsOwnFolderItem(const AddItem& item, const std::string& base)
{
    const std::string path = TrimSlashes(item.path);
    return item.isFolder && (path == "/" || (!base.empty() && path == TrimSlashes(base)));
}

// Asks for the item's password when the run asks one per item and hands it to the engine. Nullopt when the
// item is to be added; else how it ended instead (Cancel of the question, a password the engine cannot take,
// the run's Cancel during the question).
std::optional<ItemResult> SetItemPassword(CZipEngine& engine, const AddItem& item, CZipEngine::Encryption encryption,
                                          RunContext& ctx)
{
    std::string password;
    const bool given = ctx.observer.AskPassword(SplitItemName(item.path).second, password);
    if (ctx.CancelRequested())
        return ItemResult::Cancelled();
    if (!given)
        return ItemResult::Skipped(); // Cancel of the question skips the item
    if (password.empty()) {
        // The engine reads an empty password as none: the item would be stored in the clear.
        return ItemResult::Failed(CZipException::ErrorText(CZipException::emptyPassword));
    }
    if (!engine.SetPassword(password.c_str(), encryption)) {
        // The engine takes only ASCII passwords; the item is left out, and the run says so.
        return ItemResult::Failed(CZipException::ErrorText(CZipException::passwordNotAscii));
    }
    return std::nullopt;
}

// What the run does with one item. replaceAll: the user's "Yes to all" so far (or the request's own).
ItemResult AddOne(CZipEngine& engine, const AddItem& item, const AddRequest& request, bool& replaceAll,
                  RunContext& ctx)
{
    // A file beside a folder of its name (or an item below a file's name) would make an archive no
    // program can extract whole: the item is left out and said, the archive stays as it was.
    if (const std::string clash = engine.NameClash(item.path, request.storeFullPaths); !clash.empty())
        return ItemResult::Failed(NameClashText(clash));
    if (!item.isFolder && !replaceAll && engine.WouldReplace(item.path, request.storeFullPaths)) {
        const std::string name = engine.AddedNameFor(item.path, false, request.storeFullPaths);
        const RunObserver::Replace answer = ctx.observer.AskReplace(name);
        if (answer == RunObserver::Replace::cancel || ctx.CancelRequested())
            return ItemResult::Cancelled();
        if (answer == RunObserver::Replace::no)
            return ItemResult::Kept(name);
        replaceAll = answer == RunObserver::Replace::yesToAll;
    }
    const CZipEngine::Encryption encryption =
        request.encryptWithAes ? CZipEngine::encryptAes256 : CZipEngine::encryptTraditional;
    if (request.askPasswordPerItem) {
        if (auto refused = SetItemPassword(engine, item, encryption, ctx))
            return *refused;
    } else if (!request.password.empty() && !engine.SetPassword(request.password.c_str(), encryption)) {
        // Nothing is stored in the clear in its place: the run stops before this item.
        return ItemResult::Stopped(CZipException::ErrorText(CZipException::passwordNotAscii));
    }
    const bool added = engine.AddFile(item.path, request.level, request.storeFullPaths, 15, 65535);
    engine.SetPassword(nullptr);
    // The chosen folder itself is where the items come from, not one of them: never counted.
    if (IsOwnFolderItem(item, request.baseFolder))
        return ItemResult::Uncounted();
    return added ? ItemResult::Done() : ItemResult::Failed(CZipException::ErrorText(CZipException::notAdded));
}

void AddItems(CZipEngine& engine, const AddRequest& request, RunContext& ctx)
{
    const std::vector<AddItem> items = CollectItems(request.paths, ctx);
    const std::string& base = request.baseFolder;
    engine.SetBaseFolder(base.c_str());
    // Small files are read and compressed on other threads ahead of the loop; the loop keeps its order.
    std::vector<std::string> files;
    std::vector<uint64_t> sizes;
    for (const AddItem& item : items)
        if (!item.isFolder) {
            files.push_back(item.path);
            sizes.push_back(item.size);
        }
    engine.PrepareAhead(files, request.level, sizes);
    const AheadScope ahead(engine);

    double total = 0;
    for (const AddItem& item : items)
        total += static_cast<double>(item.size);
    ctx.Begin(total);

    bool replaceAll = request.replaceWithoutAsking;
    ItemLoop{
        .count = items.size(),
        // The chosen folder's own item stores nothing: it is none of the items the run counts.
        .counted = [&](size_t k) { return !IsOwnFolderItem(items[k], base); },
        .verb = "Adding '",
        .archivePath = engine.GetArchivePath(),
        .start = [&](size_t k) { return ItemStart{.name = items[k].path}; },
        .work = [&](size_t k) { return AddOne(engine, items[k], request, replaceAll, ctx); },
        // The engine has dropped the half-written entry; the archive keeps the ones before it.
        .afterError =
            [&] {
                engine.AbortNewEntry(true);
                engine.SetPassword(nullptr);
            },
    }.Run(ctx);
}

} // namespace

void AddRun(const AddRequest& request, RunContext& ctx)
{
    CZipEngine& engine = *request.engine;
    engine.SetStoredFolder(request.intoFolder);
    AddItems(engine, request, ctx);
    engine.SetStoredFolder({});
    // However the run ended (done, failed, cancelled, disk full), the archive is whole again before it
    // returns: its directory written and the journal gone, so every other program can read it.
    try {
        engine.Flush();
    } catch (...) {
        const RunError error = CurrentRunError(engine.GetArchivePath());
        if (!ctx.outcome.stopped) {
            ctx.outcome.stopped = RunFailure{engine.GetArchivePath(), error.message};
            ctx.outcome.diskFull = error.diskFull;
        }
    }
}
