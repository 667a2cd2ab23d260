// kestrune-cli comment: shows or sets the archive comment or one entry's comment.
#include "ArchiveSession.h"
#include "CliCommands.h"
#include "CliStatus.h"

#include <cstdio>

namespace {

void PrintComment(const std::string& comment)
{
    std::fwrite(comment.data(), 1, comment.size(), stdout);
    if (!comment.empty() && comment.back() != '\n')
        std::fputc('\n', stdout);
}

} // namespace

int RunCommentCommand(const ParsedArgs& args)
{
    args.ExpectPositional(1, 1);
    const std::string& path = args.Positional()[0];
    ArchiveSession session;
    session.Open(path);
    CZipEngine& engine = session.Engine();

    bool forEntry = args.Has("--entry");
    uint32_t index = forEntry ? session.ResolveSingle(args.Value("--entry")) : 0;

    if (!args.Has("--set")) {
        if (forEntry) {
            EntryInfo info;
            engine.GetEntryInfo(index, info);
            PrintComment(info.comment);
        } else {
            PrintComment(engine.GetArchiveComment());
        }
        return exitOk;
    }

    if (engine.IsReadOnly())
        throw CliUsageError("cannot change '" + path + "': it can only be read");
    const std::string text = args.Value("--set");
    bool done = false;
    try {
        done = forEntry ? engine.SetEntryComment(index, text) : engine.SetArchiveComment(text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", forEntry ? args.Value("--entry").c_str() : path.c_str(),
                     DescribeException(e).c_str());
        return exitSomeFailed;
    }
    if (!done) {
        std::fprintf(stderr, "%s: the comment was not accepted\n",
                     forEntry ? args.Value("--entry").c_str() : path.c_str());
        return exitSomeFailed;
    }
    session.Doc().SaveModified();
    return session.Close() ? exitOk : exitSomeFailed;
}
