// AddRun: adds files, or a folder with everything beneath it, into an engine's archive.
#include "Runs.h"

#include "AheadScope.h"

#include "WalkFolder.h"
#include "ZipEngine.h"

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

} // namespace

namespace {

void AddItems(CZipEngine& engine, const AddRequest& request, RunContext& ctx);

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

namespace {

// Asks for the item's password when the run asks one per item and hands it to the engine. False when the
// item is not to be added (already recorded), or when Cancel came during the question (the caller ends).
bool SetItemPassword(CZipEngine& engine, const AddItem& item, CZipEngine::Encryption encryption, RunContext& ctx)
{
    std::string password;
    const bool given = ctx.observer.AskPassword(SplitItemName(item.path).second, password);
    if (ctx.CancelRequested())
        return false;
    if (!given) {
        ctx.End(item.path, ItemEnd::skipped); // Cancel of the question skips the item
    } else if (password.empty()) {
        // The engine reads an empty password as none: the item would be stored in the clear.
        ctx.Fail(item.path, CZipException::ErrorText(CZipException::emptyPassword));
    } else if (!engine.SetPassword(password.c_str(), encryption)) {
        // The engine takes only ASCII passwords; the item is left out, and the run says so.
        ctx.Fail(item.path, CZipException::ErrorText(CZipException::passwordNotAscii));
    } else {
        return true;
    }
    return false;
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

    // Items from here to the end, the chosen folder's own item not counted (it stores nothing).
    std::vector<size_t> leftFrom(items.size() + 1, 0);
    for (size_t k = items.size(); k-- > 0;)
        leftFrom[k] = leftFrom[k + 1] + (IsOwnFolderItem(items[k], base) ? 0 : 1);

    const CZipEngine::Encryption encryption =
        request.aes ? CZipEngine::encryptAes256 : CZipEngine::encryptTraditional;
    const std::string& archive = engine.GetArchivePath();
    bool replaceAll = request.replaceWithoutAsking;
    for (size_t k = 0; k < items.size(); ++k) {
        const AddItem& item = items[k];
        if (ctx.CancelRequested()) {
            ctx.outcome.counts.left += leftFrom[k];
            return;
        }
        ShowItemStatus(ctx.observer, "Adding '", item.path);
        // A file beside a folder of its name (or an item below a file's name) would make an archive no
        // program can extract whole: the item is left out and said, the archive stays as it was.
        if (const std::string clash = engine.NameClash(item.path, request.fullPath); !clash.empty()) {
            ctx.Fail(item.path, "the archive holds '" + clash + "': a file and a folder of one name cannot both be in it");
            continue;
        }
        if (!item.isFolder && !replaceAll && engine.WouldReplace(item.path, request.fullPath)) {
            const std::string name = engine.AddedNameFor(item.path, false, request.fullPath);
            const RunObserver::Replace answer = ctx.observer.AskReplace(name);
            if (answer == RunObserver::Replace::cancel || ctx.CancelRequested()) {
                ctx.outcome.cancelled = true;
                ctx.outcome.counts.left += leftFrom[k];
                return;
            }
            if (answer == RunObserver::Replace::no) {
                ctx.End(item.path, ItemEnd::exists, name);
                continue;
            }
            replaceAll = answer == RunObserver::Replace::yesToAll;
        }
        if (request.passwordPerItem && !SetItemPassword(engine, item, encryption, ctx)) {
            if (!ctx.outcome.cancelled)
                continue;
            ctx.outcome.counts.left += leftFrom[k];
            return;
        }
        if (!request.passwordPerItem && !request.password.empty() &&
            !engine.SetPassword(request.password.c_str(), encryption)) {
            // Nothing is stored in the clear in its place: the run stops before this item.
            ctx.outcome.stopped = RunFailure{item.path, CZipException::ErrorText(CZipException::passwordNotAscii)};
            ctx.outcome.counts.left += leftFrom[k];
            return;
        }
        try {
            const bool added = engine.AddFile(item.path, request.level, request.fullPath, 15, 65535);
            engine.SetPassword(nullptr);
            // The chosen folder itself is where the items come from, not one of them: never counted.
            if (IsOwnFolderItem(item, base))
                continue;
            if (added)
                ctx.End(item.path, ItemEnd::done);
            else
                ctx.Fail(item.path, CZipException::ErrorText(CZipException::notAdded));
        } catch (...) {
            const RunError error = CurrentRunError(archive);
            // The engine has dropped the half-written entry; the archive keeps the ones before it.
            try {
                engine.AbortNewEntry(true);
                engine.SetPassword(nullptr);
            } catch (...) {
            }
            if (ctx.EndByError(item.path, error, leftFrom[k]))
                return;
        }
    }
}

} // namespace
