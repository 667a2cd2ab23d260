// TestRun: reads every file entry of the archive through the engine's integrity test.
#include "Runs.h"

#include "AheadScope.h"
#include "EntryPassword.h"
#include "ItemLoop.h"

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
    engine.ReadAhead(files, false);
    const AheadScope ahead(engine);

    RunPassword password(encrypted);
    ItemLoop{
        .count = files.size(),
        .verb = "Checking '",
        .archivePath = engine.GetArchivePath(),
        .start = [&](size_t k) { return StartEntry(engine, files[k], info); },
        .work =
            [&](size_t k) {
                // False: the entry's compressed data goes on past the end of its stream.
                bool whole = true;
                if (auto unread = password.Read(engine, info, ctx, [&] { whole = engine.TestEntry(files[k], 65535); }))
                    return *unread;
                return whole ? ItemResult::Done() : ItemResult::Failed(CZipException::ErrorText(CZipException::dataLeftOver));
            },
    }.Run(ctx);
}
