// ExtractRun: writes the listed entries under a destination folder, one by one.
#include "Runs.h"

#include "AheadScope.h"

#include "KestruneDoc.h"

#include <thread>

namespace {

// The rest of the run's work on one entry; info is already read and shown.
void ExtractOne(CZipEngine& engine, uint32_t index, const EntryInfo& info, const OperationParams& params,
                RunContext& ctx)
{
    const bool fullPath = params.option1 != 0;
    if (!info.isFolder && info.IsEncrypted()) {
        std::string password;
        if (!ctx.observer.AskPassword(SplitItemName(info.fileName).second, password))
            return; // Cancel skips the entry
        engine.SetPassword(password.c_str());
    }
    const auto result = params.option2 != 0
                            ? (engine.ExtractEntry(index, params.destination, fullPath, nullptr, 65535)
                                   ? CZipEngine::extracted
                                   : CZipEngine::extractedBadData)
                            : engine.ExtractEntryKeeping(index, params.destination, fullPath, nullptr, 65535);
    engine.SetPassword(nullptr);
    if (result == CZipEngine::keptExisting && !info.isFolder) {
        // An existing target is kept when not overwriting (a second entry of one name too); said, not hidden.
        ctx.outcome.kept.push_back(
            RunFailure{info.fileName, engine.GetExtractPath(info.fileName, params.destination, fullPath, nullptr)});
    } else if (result == CZipEngine::extractedBadData) {
        ctx.observer.ShowMessage(info.fileName + " " + std::to_string(index));
        ctx.Fail(info.fileName, CZipException::ErrorText(CZipException::extractedBadData));
    }
}

} // namespace

void ExtractRun(const OperationParams& params, RunContext& ctx)
{
    CZipEngine& engine = params.document->Engine();
    if (params.pauseAtStart)
        std::this_thread::sleep_for(kRunStartWait);

    double total = 0;
    EntryInfo info;
    for (uint32_t index : params.indexes)
        if (engine.GetEntryInfo(index, info) && !info.isFolder)
            total += static_cast<double>(info.uncompressedSize);
    ctx.Begin(total);

    // The entries needing no password are decoded on other threads ahead of the loop, which writes them.
    engine.ReadAhead(params.indexes);
    const AheadScope ahead(engine);

    for (uint32_t index : params.indexes) {
        if (ctx.CancelRequested())
            break;
        if (!engine.GetEntryInfo(index, info)) {
            ctx.Fail("#" + std::to_string(index), CZipException::ErrorText(CZipException::noSuchEntry));
            continue;
        }
        ShowItemStatus(ctx.observer, "Extracting '", info.fileName);
        try {
            ExtractOne(engine, index, info, params, ctx);
        } catch (...) {
            ctx.Fail(info.fileName, CurrentExceptionMessage());
            // The password of a failed entry must not carry over to the next one.
            try {
                engine.SetPassword(nullptr);
            } catch (...) {
            }
        }
    }

    // Folder times and modes go on after their contents are written, also when the run was cancelled,
    // so that what was extracted is complete.
    try {
        engine.ApplyPendingFolderAttributes();
    } catch (...) {
        ctx.Fail(params.destination, CurrentExceptionMessage());
    }
}
