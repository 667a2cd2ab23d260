// kestrune-cli extract: the extract run over named entries and folders, or over every entry.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"
#include "FileUtil.h"
#include "RunOnTerminal.h"

#include <cstdio>
#include <filesystem>
#include <numeric>

namespace {

// The run skips an entry whose target exists when not overwriting, without a word; the terminal says so.
void NoteKeptFiles(CZipEngine& engine, const std::vector<uint32_t>& indexes, const std::string& destination,
                   bool fullPath)
{
    EntryInfo info;
    for (uint32_t index : indexes) {
        if (!engine.GetEntryInfo(index, info) || info.isFolder)
            continue;
        std::error_code ec;
        try {
            std::string target = engine.GetExtractPath(info.fileName, destination, fullPath);
            if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
                std::fprintf(stderr, "%s: '%s' exists, kept (use --overwrite to replace it)\n",
                             info.fileName.c_str(), target.c_str());
        } catch (const std::exception&) {
            // The run itself reports an entry whose target path cannot be made.
        }
    }
}

} // namespace

int RunExtractCommand(const ParsedArgs& args)
{
    args.ExpectPositional(2);
    const auto& positional = args.Positional();
    ArchiveSession session;
    session.Open(positional[0], args);

    std::vector<std::string> names(positional.begin() + 2, positional.end());
    std::vector<uint32_t> indexes;
    if (names.empty()) {
        indexes.resize(session.Engine().GetEntryCount());
        std::iota(indexes.begin(), indexes.end(), 0u);
    } else {
        indexes = session.Resolve(names);
    }

    OperationParams params;
    params.kind = 'e';
    params.document = &session.Doc();
    params.indexes = indexes;
    params.option1 = args.Has("--full-path") ? 1 : 0;
    params.option2 = args.Has("--overwrite") ? 1 : 0;
    params.destination = positional[1];
    if (!params.option2)
        NoteKeptFiles(session.Engine(), indexes, params.destination, params.option1 != 0);

    PasswordSource passwords(args.Has("--password-stdin") ? PasswordSource::fromStdin : PasswordSource::fromTerminal);
    CTerminalObserver observer(&passwords);
    return RunOnTerminal(params, observer);
}
