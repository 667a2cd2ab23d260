// kill_writer: changes an archive through the engine and kills itself (SIGKILL) at the Nth write-side
// file operation, so a test can check that an interrupted write never costs an entry.
//   kill_writer N add ARCHIVE FILE...       adds the files under their bare names
//   kill_writer N delete ARCHIVE NAME...    deletes the entries of those exact names
//   kill_writer N comment ARCHIVE TEXT      sets the archive comment and every entry's comment to TEXT
//   kill_writer N save ARCHIVE TEXT         through the document, as the window does: sets the archive
//                                           comment to TEXT and saves (File > Save)
//   kill_writer N move ARCHIVE DEST         the window's Move Archive (across file systems a copy)
//   kill_writer N rename ARCHIVE NAME       the window's Rename Archive
// N = 0 never kills. Exit 0 when the change completed, 3 on an engine error, 2 on bad arguments.
// KILL_WRITER_PAUSE_MS=M pauses M ms at each write-side operation, so other processes meet the write
// at every stage of it.
#include "ArchiveFileCommands.h"
#include "IoFaultHook.h"
#include "KestruneDoc.h"
#include "ScriptedSeam.h"
#include "ZipEngine.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

long g_killAt = 0;
long g_calls = 0;
long g_pauseMs = 0;

void CountAndMaybeDie(const char* /*operation*/)
{
    if (++g_calls == g_killAt)
        ::kill(::getpid(), SIGKILL);
    if (g_pauseMs > 0)
        ::usleep(static_cast<useconds_t>(g_pauseMs * 1000));
}

// The commands the window runs through its document.
int ChangeThroughDocument(const std::string& op, const std::string& archive, const std::string& arg)
{
    ScriptedSeam seam;
    CKestruneDoc doc(seam);
    if (!doc.OnOpenDocument(archive))
        throw std::runtime_error("cannot open " + archive);
    bool done = true;
    if (op == "save") {
        doc.EngineToChange().SetArchiveComment(arg);
        done = doc.OnSaveDocument(doc.PathName());
    } else if (op == "move") {
        done = MoveArchiveFile(doc, arg).succeeded;
    } else {
        done = RenameArchiveFile(doc, arg).succeeded;
    }
    if (!done)
        throw std::runtime_error(op + " failed");
    doc.OnCloseDocument();
    return 0;
}

int Change(const std::string& op, const std::string& archive, const std::vector<std::string>& args)
{
    if ((op == "save" || op == "move" || op == "rename") && args.size() == 1)
        return ChangeThroughDocument(op, archive, args[0]);
    CZipEngine engine;
    engine.Open(archive, CZipEngine::zipOpen);
    if (op == "add") {
        for (const std::string& path : args)
            if (!engine.AddFile(path, 9, false))
                throw std::runtime_error("not added: " + path);
    } else if (op == "delete") {
        std::vector<uint32_t> indexes;
        EntryInfo info;
        for (uint32_t i = 0; i < engine.GetEntryCount(); ++i)
            if (engine.GetEntryInfo(i, info))
                for (const std::string& name : args)
                    if (info.fileName == name)
                        indexes.push_back(i);
        engine.DeleteEntries(indexes);
    } else if (op == "comment" && args.size() == 1) {
        engine.SetArchiveComment(args[0]);
        for (uint32_t i = 0; i < engine.GetEntryCount(); ++i)
            engine.SetEntryComment(i, args[0]);
    } else {
        return 2;
    }
    engine.Close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: kill_writer N add|delete|comment|save|move|rename ARCHIVE ARGS...\n");
        return 2;
    }
    g_killAt = std::atol(argv[1]);
    if (const char* pause = std::getenv("KILL_WRITER_PAUSE_MS"))
        g_pauseMs = std::atol(pause);
    SetIoFaultHook(CountAndMaybeDie);
    try {
        int status = Change(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
        std::printf("%ld\n", g_calls);
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kill_writer: %s\n", DescribeException(e).c_str());
        return 3;
    }
}
