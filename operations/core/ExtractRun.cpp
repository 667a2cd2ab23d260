// ExtractRun: writes the listed entries under a destination folder, one by one.
#include "Runs.h"

#include "AheadScope.h"
#include "EntryPassword.h"
#include "ItemLoop.h"
#include "NewFolders.h"

#include "ZipEngine.h"

#include <algorithm>

namespace {

// The run's work on one entry; info is already read and shown. newName: the file name to write under
// instead of the stored one, or null.
ItemResult ExtractOne(CZipEngine& engine, uint32_t index, const EntryInfo& info, const ExtractRequest& request,
                      const char* newName, RunPassword& password, RunContext& ctx)
{
    const bool fullPath = request.withFolders;
    CZipEngine::ExtractResult result = CZipEngine::extracted;
    const auto unread = password.Read(engine, info, ctx, [&] {
        if (!request.overwriteExisting)
            result = engine.ExtractEntryKeeping(index, request.destination, fullPath, newName, 65535);
        else if (!engine.ExtractEntry(index, request.destination, fullPath, newName, 65535))
            result = CZipEngine::extractedBadData;
    });
    if (unread)
        return *unread;
    if (result == CZipEngine::keptExisting && !info.isFolder) {
        // An existing target is kept when not overwriting; said, not hidden.
        return ItemResult::Kept(engine.GetExtractPath(info.fileName, request.destination, fullPath, newName));
    }
    if (result == CZipEngine::extractedBadData) {
        ctx.observer.ShowMessage(info.fileName + " " + std::to_string(index));
        return ItemResult::Failed(CZipException::ErrorText(CZipException::extractedBadData));
    }
    // A folder that is there already counts as done: nothing of it is missing.
    return ItemResult::Done();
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
    if (request.withFolders) {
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
        const uint32_t at = request.withFolders ? indexes[k] : static_cast<uint32_t>(k);
        const auto found = std::lower_bound(repeated.begin(), repeated.end(), at,
                                            [](const CZipEngine::RepeatedName& r, uint32_t i) { return r.index < i; });
        if (found == repeated.end() || found->index != at || !engine.GetEntryInfo(indexes[k], info))
            continue;
        const std::string& name = request.withFolders ? info.fileName : targets[k];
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
    ItemLoop{
        .count = indexes.size(),
        .verb = "Extracting '",
        .archivePath = engine.GetArchivePath(),
        .start = [&](size_t k) { return StartEntry(engine, indexes[k], info); },
        .work =
            [&](size_t k) {
                const std::string& newName = newNames[k];
                return ExtractOne(engine, indexes[k], info, request, newName.empty() ? nullptr : newName.c_str(),
                                  password, ctx);
            },
        // The password of a failed entry must not carry over to the next one.
        .afterError = [&] { engine.SetPassword(nullptr); },
    }.Run(ctx);

    // Folder times and modes go on after their contents are written, also when the run was cancelled,
    // so that what was extracted is complete.
    try {
        engine.ApplyPendingFolderAttributes();
    } catch (...) {
        ctx.Fail(request.destination, CurrentExceptionMessage());
    }
}
