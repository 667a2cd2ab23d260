// ExtractRun: writes the listed entries under a destination folder, one by one.
#include "Runs.h"

#include "AheadScope.h"

#include "ZipEngine.h"

namespace {

// The rest of the run's work on one entry; info is already read and shown. False when a cancel came during
// the password question: the entry was not started and the run ends.
bool ExtractOne(CZipEngine& engine, uint32_t index, const EntryInfo& info, const ExtractRequest& request,
                RunContext& ctx)
{
    const bool fullPath = request.fullPath;
    if (!info.isFolder && info.IsEncrypted()) {
        std::string password;
        const bool given = ctx.observer.AskPassword(SplitItemName(info.fileName).second, password);
        if (ctx.CancelRequested())
            return false;
        if (!given) {
            ctx.End(info.fileName, ItemEnd::skipped); // Cancel of the question skips the entry
            return true;
        }
        engine.SetPassword(password.c_str());
    }
    const auto result = request.overwrite
                            ? (engine.ExtractEntry(index, request.destination, fullPath, nullptr, 65535)
                                   ? CZipEngine::extracted
                                   : CZipEngine::extractedBadData)
                            : engine.ExtractEntryKeeping(index, request.destination, fullPath, nullptr, 65535);
    engine.SetPassword(nullptr);
    if (result == CZipEngine::keptExisting && !info.isFolder) {
        // An existing target is kept when not overwriting (a second entry of one name too); said, not hidden.
        ctx.End(info.fileName, ItemEnd::exists,
                engine.GetExtractPath(info.fileName, request.destination, fullPath, nullptr));
    } else if (result == CZipEngine::extractedBadData) {
        ctx.observer.ShowMessage(info.fileName + " " + std::to_string(index));
        ctx.Fail(info.fileName, CZipException::ErrorText(CZipException::extractedBadData));
    } else {
        // A folder that is there already counts as done: nothing of it is missing.
        ctx.End(info.fileName, ItemEnd::done);
    }
    return true;
}

} // namespace

void ExtractRun(const ExtractRequest& request, RunContext& ctx)
{
    CZipEngine& engine = *request.engine;

    double total = 0;
    EntryInfo info;
    for (uint32_t index : request.indexes)
        if (engine.GetEntryInfo(index, info) && !info.isFolder)
            total += static_cast<double>(info.uncompressedSize);
    ctx.Begin(total);

    // The entries needing no password are decoded on other threads ahead of the loop, which writes them.
    engine.ReadAhead(request.indexes);
    const AheadScope ahead(engine);

    const std::vector<uint32_t>& indexes = request.indexes;
    for (size_t k = 0; k < indexes.size(); ++k) {
        const uint32_t index = indexes[k];
        if (ctx.CancelRequested()) {
            ctx.outcome.counts.left += indexes.size() - k;
            break;
        }
        if (!engine.GetEntryInfo(index, info)) {
            ctx.Fail("#" + std::to_string(index), CZipException::ErrorText(CZipException::noSuchEntry));
            continue;
        }
        ShowItemStatus(ctx.observer, "Extracting '", info.fileName);
        try {
            if (!ExtractOne(engine, index, info, request, ctx)) {
                ctx.outcome.counts.left += indexes.size() - k;
                break;
            }
        } catch (...) {
            const RunError error = CurrentRunError(engine.GetArchivePath());
            // The password of a failed entry must not carry over to the next one.
            try {
                engine.SetPassword(nullptr);
            } catch (...) {
            }
            if (ctx.EndByError(info.fileName, error, indexes.size() - k))
                break;
        }
    }

    // Folder times and modes go on after their contents are written, also when the run was cancelled,
    // so that what was extracted is complete.
    try {
        engine.ApplyPendingFolderAttributes();
    } catch (...) {
        ctx.Fail(request.destination, CurrentExceptionMessage());
    }
}
