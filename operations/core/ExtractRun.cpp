// ExtractRun: writes the listed entries under a destination folder, one by one.
#include "Runs.h"

#include "AheadScope.h"
#include "EntryPassword.h"
#include "NewFolders.h"

#include "ZipEngine.h"

#include <algorithm>

namespace {

// The rest of the run's work on one entry; info is already read and shown. False when a cancel came during
// the password question: the entry was not started and the run ends.
// newName: the file name to write under instead of the stored one, or null.
bool ExtractOne(CZipEngine& engine, uint32_t index, const EntryInfo& info, const ExtractRequest& request,
                const char* newName, RunPassword& password, RunContext& ctx)
{
    const bool fullPath = request.fullPath;
    CZipEngine::ExtractResult result = CZipEngine::extracted;
    const RunPassword::Result read = password.Read(engine, info, ctx, [&] {
        result = request.overwrite ? (engine.ExtractEntry(index, request.destination, fullPath, newName, 65535)
                                          ? CZipEngine::extracted
                                          : CZipEngine::extractedBadData)
                                   : engine.ExtractEntryKeeping(index, request.destination, fullPath, newName, 65535);
    });
    if (read != RunPassword::Result::done)
        return read == RunPassword::Result::skipped;
    if (result == CZipEngine::keptExisting && !info.isFolder) {
        // An existing target is kept when not overwriting; said, not hidden.
        ctx.End(info.fileName, ItemEnd::exists,
                engine.GetExtractPath(info.fileName, request.destination, fullPath, newName));
    } else if (result == CZipEngine::extractedBadData) {
        ctx.observer.ShowMessage(info.fileName + " " + std::to_string(index));
        ctx.Fail(info.fileName, CZipException::ErrorText(CZipException::extractedBadData));
    } else {
        // A folder that is there already counts as done: nothing of it is missing.
        ctx.End(info.fileName, ItemEnd::done);
    }
    return true;
}

// The file name each entry of the run is written under instead of its own ("" for its own), so that no
// entry is lost under another's name. With full paths a name the archive holds more than once: its later
// copies are written as "a (2).txt", ..., as the window lists them. With bare names, files of one name from
// different folders meet too: the later ones are numbered among the names the run writes.
std::vector<std::string> NewNames(const CZipEngine& engine, const ExtractRequest& request)
{
    const std::vector<uint32_t>& indexes = request.indexes;
    std::vector<std::string> newNames(indexes.size());
    std::vector<std::string> targets; // with bare names: where each entry lands, below the destination
    std::vector<CZipEngine::RepeatedName> repeated;
    EntryInfo info;
    if (request.fullPath) {
        repeated = engine.GetRepeatedNames();
    } else {
        targets.resize(indexes.size());
        for (size_t k = 0; k < indexes.size(); ++k) {
            if (!engine.GetEntryInfo(indexes[k], info))
                continue;
            try {
                targets[k] = engine.GetExtractPath(info.fileName, std::string(), false) + (info.isFolder ? "/" : "");
            } catch (...) {
                // A name that cannot be written fails when its entry comes; it takes no part here.
            }
        }
        repeated = CZipEngine::NumberRepeats(std::vector<std::string_view>(targets.begin(), targets.end()));
    }
    for (size_t k = 0; k < indexes.size(); ++k) {
        const uint32_t at = request.fullPath ? indexes[k] : static_cast<uint32_t>(k);
        const auto found = std::lower_bound(repeated.begin(), repeated.end(), at,
                                            [](const CZipEngine::RepeatedName& r, uint32_t i) { return r.index < i; });
        if (found == repeated.end() || found->index != at || !engine.GetEntryInfo(indexes[k], info))
            continue;
        const std::string& name = request.fullPath ? info.fileName : targets[k];
        newNames[k] = CZipEngine::NumberedName(SplitItemName(name).second, found->number);
    }
    return newNames;
}

} // namespace

void ExtractRun(const ExtractRequest& request, RunContext& ctx)
{
    CZipEngine& engine = *request.engine;
    // A destination folder this run makes goes again if nothing was written into it.
    const NewFolders made(request.destination);

    double total = 0;
    size_t encrypted = 0;
    EntryInfo info;
    for (uint32_t index : request.indexes)
        if (engine.GetEntryInfo(index, info) && !info.isFolder) {
            total += static_cast<double>(info.uncompressedSize);
            encrypted += info.IsEncrypted() ? 1 : 0;
        }
    ctx.Begin(total);
    // What can be read is extracted; the damage found is reported all the same.
    ctx.outcome.warnings = engine.GetOpenWarnings();

    // The entries needing no password are decoded, and written to unnamed files, on other threads ahead of
    // the loop, which names them.
    engine.ReadAhead(request.indexes, true, &request.destination);
    const AheadScope ahead(engine);

    const std::vector<std::string> newNames = NewNames(engine, request);
    RunPassword password(encrypted);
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
            const std::string& newName = newNames[k];
            if (!ExtractOne(engine, index, info, request, newName.empty() ? nullptr : newName.c_str(), password, ctx)) {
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
