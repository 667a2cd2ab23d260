// AddRun: adds files, or a folder with everything beneath it, into an engine's archive.
#include "Runs.h"

#include "AheadScope.h"

#include "KestruneDoc.h"
#include "WalkFolder.h"

#include <sys/stat.h>

namespace {

// The run's items: the named files first, then each named folder's item followed by its walk.
// Paths that cannot be read any more are dropped. A named link to a folder is walked (the user chose
// that folder); any other link is an item of its own and is stored as a link.
std::vector<AddItem> CollectItems(const std::vector<std::string>& paths, RunContext& ctx)
{
    std::vector<AddItem> files, folders;
    for (size_t i = 1; i < paths.size(); ++i) {
        struct stat st {};
        if (::lstat(paths[i].c_str(), &st) != 0)
            continue;
        struct stat target {};
        if (S_ISDIR(st.st_mode) || (S_ISLNK(st.st_mode) && ::stat(paths[i].c_str(), &target) == 0 && S_ISDIR(target.st_mode)))
            folders.push_back(AddItem{paths[i], true, 0});
        else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
            files.push_back(AddItem{paths[i], false, static_cast<uint64_t>(st.st_size)});
        else
            ctx.Fail(paths[i], CZipException::ErrorText(CZipException::notAnItem));
    }
    std::vector<AddItem> items = std::move(files);
    for (const AddItem& folder : folders) {
        items.push_back(folder);
        WalkFolder(folder.path, items, &ctx.outcome.failures);
    }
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

void AddItems(CZipEngine& engine, const OperationParams& params, RunContext& ctx);

} // namespace

void AddRun(const OperationParams& params, RunContext& ctx)
{
    CZipEngine& engine = params.engine ? *params.engine : params.document->Engine();
    AddItems(engine, params, ctx);
    // However the run ended (done, failed, cancelled, disk full), the archive is whole again before it
    // returns: its directory written and the journal gone, so every other program can read it.
    try {
        engine.Flush();
    } catch (...) {
        ctx.Fail(engine.GetArchivePath(), CurrentExceptionMessage());
    }
}

namespace {

void AddItems(CZipEngine& engine, const OperationParams& params, RunContext& ctx)
{
    const std::vector<AddItem> items = CollectItems(params.paths, ctx);
    const std::string base = params.paths.empty() ? std::string() : params.paths[0];
    engine.SetBaseFolder(base.c_str());
    // Small files are read and compressed on other threads ahead of the loop; the loop keeps its order.
    std::vector<std::string> files;
    std::vector<uint64_t> sizes;
    for (const AddItem& item : items)
        if (!item.isFolder) {
            files.push_back(item.path);
            sizes.push_back(item.size);
        }
    engine.PrepareAhead(files, params.option2, sizes);
    const AheadScope ahead(engine);

    double total = 0;
    for (const AddItem& item : items)
        total += static_cast<double>(item.size);
    ctx.Begin(total);

    const bool fullPath = params.option1 != 0;
    for (const AddItem& item : items) {
        if (ctx.CancelRequested())
            return;
        ShowItemStatus(ctx.observer, "Adding '", item.path);
        if (params.option3) {
            std::string password;
            if (!ctx.observer.AskPassword(SplitItemName(item.path).second, password))
                continue; // Cancel skips the item
            if (password.empty()) {
                // The engine reads an empty password as none: the item would be stored in the clear.
                ctx.Fail(item.path, CZipException::ErrorText(CZipException::emptyPassword));
                continue;
            }
            if (!engine.SetPassword(password.c_str())) {
                // The engine takes only ASCII passwords; the item is left out, and the run says so.
                ctx.Fail(item.path, CZipException::ErrorText(CZipException::passwordNotAscii));
                continue;
            }
        }
        try {
            const bool added = engine.AddFile(item.path, params.option2, fullPath, 15, 65535);
            engine.SetPassword(nullptr);
            if (!added && !IsOwnFolderItem(item, base))
                ctx.Fail(item.path, CZipException::ErrorText(CZipException::notAdded));
        } catch (...) {
            const std::string message = CurrentExceptionMessage();
            try {
                engine.AbortNewEntry(true);
                engine.SetPassword(nullptr);
            } catch (...) {
            }
            ctx.observer.ShowMessage(CZipException::ErrorText(CZipException::noEnoughSpace));
            ctx.Fail(item.path, message);
            return;
        }
    }
}

} // namespace
