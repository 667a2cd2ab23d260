// TestRun: reads every file entry of the archive through the engine's integrity test.
#include "Runs.h"

#include "AheadScope.h"
#include "EntryPassword.h"

#include "ZipEngine.h"

void TestRun(const TestRequest& request, RunContext& ctx)
{
    CZipEngine& engine = *request.engine;
    const uint32_t count = engine.GetEntryCount();
    double total = 0;
    size_t encrypted = 0;
    EntryInfo info;
    for (uint32_t i = 0; i < count; ++i)
        if (engine.GetEntryInfo(i, info)) {
            total += static_cast<double>(info.uncompressedSize);
            encrypted += !info.isFolder && info.IsEncrypted() ? 1 : 0;
        }
    ctx.Begin(total);
    // Entries read although the end records said otherwise: the archive is damaged, and a test says so.
    ctx.outcome.warnings = engine.GetOpenWarnings();

    // The run's items are its file entries; folders are passed over. Those needing no password are checked
    // on other threads ahead of the loop (nothing kept).
    std::vector<uint32_t> files;
    files.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!engine.GetEntryInfo(i, info) || !info.isFolder)
            files.push_back(i);
    const size_t fileCount = files.size();
    engine.ReadAhead(std::move(files), false);
    const AheadScope ahead(engine);

    const std::string& archive = engine.GetArchivePath();
    RunPassword password(encrypted);
    size_t reached = 0; // files come to so far
    for (uint32_t i = 0; i < count; ++i) {
        const bool known = engine.GetEntryInfo(i, info);
        if (known && info.isFolder)
            continue;
        const size_t left = fileCount - reached++; // this file and those after it
        if (ctx.CancelRequested()) {
            ctx.outcome.counts.left += left;
            return;
        }
        if (!known) {
            ctx.Fail("#" + std::to_string(i), CZipException::ErrorText(CZipException::noSuchEntry));
            continue;
        }
        ShowItemStatus(ctx.observer, "Checking '", info.fileName);
        try {
            // False: the entry's compressed data goes on past the end of its stream.
            bool whole = true;
            const RunPassword::Result read = password.Read(engine, info, ctx, [&] { whole = engine.TestEntry(i, 65535); });
            if (read == RunPassword::Result::cancelled) {
                ctx.outcome.counts.left += left;
                return;
            }
            if (read == RunPassword::Result::skipped)
                continue;
            if (whole)
                ctx.End(info.fileName, ItemEnd::done);
            else
                ctx.Fail(info.fileName, CZipException::ErrorText(CZipException::dataLeftOver));
        } catch (...) {
            if (ctx.EndByError(info.fileName, CurrentRunError(archive), left))
                return;
        }
    }
}
