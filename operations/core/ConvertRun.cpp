// ConvertRun: writes every entry of the open archive, of any format, into a new ZIP archive. Each entry is
// unpacked through the engine's own extraction (so its name is checked as for any extraction) into a private
// folder beside the output, added to the new archive from there and removed again, so the disk holds one
// entry at a time besides the archive.
#include "Runs.h"

#include "CallbackBinding.h"
#include "ConvertWorkspace.h"
#include "EntryPassword.h"
#include "ItemLoop.h"

#include "ZipEngine.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A link's target longer than this is not a target any system takes.
constexpr uint64_t kMaxLinkTarget = 4096;

// True when both paths name one existing file, through links or any other spelling of its path.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// What is unpacked of one entry goes once the entry is in the archive, or failed. Folders stay (later
// entries are unpacked into them) and are only opened up again for writing.
class Unpacked {
public:
    Unpacked(std::string path, bool folder) : m_path(std::move(path)), m_folder(folder) {}
    ~Unpacked()
    {
        if (!m_folder)
            ::unlink(m_path.c_str());
        else
            ::chmod(m_path.c_str(), 0700);
    }
    Unpacked(const Unpacked&) = delete;
    Unpacked& operator=(const Unpacked&) = delete;

private:
    std::string m_path;
    bool m_folder;
};

struct ConvertState {
    const ConvertRequest& request;
    CZipEngine& source;
    CZipEngine& zip;
    const ConvertWorkspace& workspace;
    RunPassword& password;
    RunContext& ctx;
};

// A symbolic link is made from its target as the archive gives it, without the extraction's rule that a link
// stays inside its destination: it is stored as a link, never followed, and the program that extracts the
// new archive applies that rule. Nothing else lies in the private folder that the link could lead into.
std::optional<ItemResult> UnpackLink(ConvertState& s, uint32_t index, const EntryInfo& info, const std::string& path)
{
    std::vector<uint8_t> bytes;
    bool good = true;
    const auto unread = s.password.Read(s.source, info, s.ctx, [&] {
        good = s.source.ExtractEntryToMemory(index, bytes, 65535, kMaxLinkTarget);
    });
    if (unread)
        return unread;
    if (!good)
        return ItemResult::Failed(CZipException::ErrorText(CZipException::extractedBadData));
    const std::string target(bytes.begin(), bytes.end());
    if (target.empty() || target.find('\0') != std::string::npos)
        return ItemResult::Failed(CZipException::ErrorText(CZipException::unsafePath));
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec)
        CFileException::ThrowErrno(ec.value(), path);
    if (::symlink(target.c_str(), path.c_str()) != 0)
        CFileException::ThrowErrno(errno, path);
    const timespec times[2] = {{info.modTime, 0}, {info.modTime, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return std::nullopt;
}

// Files and folders are unpacked by the engine's extraction, with their times and modes.
std::optional<ItemResult> UnpackEntry(ConvertState& s, uint32_t index, const EntryInfo& info, const char* newName)
{
    bool good = true;
    const auto unread = s.password.Read(s.source, info, s.ctx, [&] {
        good = s.source.ExtractEntry(index, s.workspace.Files(), true, newName, 65535);
    });
    if (unread)
        return unread;
    if (!good) {
        s.ctx.observer.ShowMessage(info.fileName + " " + std::to_string(index));
        return ItemResult::Failed(CZipException::ErrorText(CZipException::extractedBadData));
    }
    // A folder is added now, before its contents: its time and mode go on first.
    if (info.isFolder)
        s.source.ApplyPendingFolderAttributes();
    return std::nullopt;
}

ItemResult ConvertOne(ConvertState& s, uint32_t index, const EntryInfo& info, const char* newName)
{
    const std::string& files = s.workspace.Files();
    const std::string path = s.source.GetExtractPath(info.fileName, files, true, newName);
    // A folder entry that names the top itself ("./") has nothing to store.
    if (path.size() <= files.size() + 1 && info.isFolder)
        return ItemResult::Done();
    if (const std::string clash = s.zip.NameClash(path, false); !clash.empty())
        return ItemResult::Failed(NameClashText(clash));

    const Unpacked unpacked(path, info.isFolder);
    const auto unpackEnd = info.isSymlink ? UnpackLink(s, index, info, path) : UnpackEntry(s, index, info, newName);
    if (unpackEnd)
        return *unpackEnd;

    const CZipEngine::Encryption encryption =
        s.request.encryptWithAes ? CZipEngine::encryptAes256 : CZipEngine::encryptTraditional;
    if (!s.request.password.empty() && !s.zip.SetPassword(s.request.password.c_str(), encryption))
        return ItemResult::Stopped(CZipException::ErrorText(CZipException::passwordNotAscii));
    const bool added = s.zip.AddFile(path, s.request.level, false, 15, 65535);
    s.zip.SetPassword(nullptr);
    return added ? ItemResult::Done() : ItemResult::Failed(CZipException::ErrorText(CZipException::notAdded));
}

// The name each entry is unpacked under instead of its own ("" for its own): a name the archive holds more
// than once is stored for its later copies as "a (2).txt", ..., as the window lists them and extract writes them.
std::vector<std::string> NewNames(const CZipEngine& engine, uint32_t count)
{
    std::vector<std::string> newNames(count);
    EntryInfo info;
    for (const CZipEngine::RepeatedName& repeated : engine.GetRepeatedNames())
        if (repeated.index < count && engine.GetEntryInfo(repeated.index, info))
            newNames[repeated.index] = CZipEngine::NumberedName(SplitItemName(info.fileName).second, repeated.number);
    return newNames;
}

// Stops the run before any entry: every entry is left, the reason said once.
void StopBeforeStart(RunContext& ctx, const std::string& name, const std::string& message, uint32_t count)
{
    ctx.outcome.stopped = RunFailure{name, message};
    ctx.outcome.counts.left += count;
    ctx.observer.OnItemEnd(name, ItemEnd::failed, message);
}

void ConvertEntries(const ConvertRequest& request, CZipEngine& zip, const ConvertWorkspace& workspace,
                    RunContext& ctx)
{
    CZipEngine& source = *request.engine;
    const uint32_t count = source.GetEntryCount();
    // Every byte is counted twice: once unpacked, once added.
    double total = 0;
    size_t encrypted = 0;
    EntryInfo info;
    for (uint32_t i = 0; i < count; ++i)
        if (source.GetEntryInfo(i, info) && !info.isFolder) {
            total += 2.0 * static_cast<double>(info.uncompressedSize);
            encrypted += info.IsEncrypted() ? 1 : 0;
        }
    ctx.Begin(total);

    const std::vector<std::string> newNames = NewNames(source, count);
    RunPassword password(encrypted);
    ConvertState state{request, source, zip, workspace, password, ctx};
    ItemLoop{
        .count = count,
        .verb = "Converting '",
        .archivePath = workspace.Archive(),
        .start = [&](size_t k) { return StartEntry(source, static_cast<uint32_t>(k), info); },
        .work =
            [&](size_t k) {
                const std::string& newName = newNames[k];
                return ConvertOne(state, static_cast<uint32_t>(k), info, newName.empty() ? nullptr : newName.c_str());
            },
        .afterError =
            [&] {
                zip.AbortNewEntry(true);
                zip.SetPassword(nullptr);
                source.SetPassword(nullptr);
            },
    }.Run(ctx);
}

} // namespace

void ConvertRun(const ConvertRequest& request, RunContext& ctx)
{
    CZipEngine& source = *request.engine;
    const uint32_t count = source.GetEntryCount();
    ctx.outcome.warnings = source.GetOpenWarnings();
    if (SameFile(request.output, source.GetArchivePath())) {
        StopBeforeStart(ctx, request.output, CZipException::ErrorText(CZipException::outputIsInput), count);
        return;
    }
    std::optional<ConvertWorkspace> workspace;
    CZipEngine zip;
    try {
        workspace.emplace(request.output);
        zip.Open(workspace->Archive(), CZipEngine::zipCreate);
    } catch (...) {
        StopBeforeStart(ctx, request.output, CurrentExceptionMessage(), count);
        return;
    }
    {
        // The new archive's engine reports to the run's callback too, so Cancel stops it inside an entry.
        const CallbackBinding binding(zip, &ctx.callback);
        zip.SetBaseFolder(workspace->Files().c_str());
        ConvertEntries(request, zip, *workspace, ctx);
    }
    // The archive takes the output's place only when it holds every entry; otherwise it goes with the
    // workspace and the output stays as it was.
    const RunCounts& c = ctx.outcome.counts;
    const bool complete = ctx.outcome.Clean() && c.done == c.Total();
    try {
        if (!complete) {
            zip.Close(CZipEngine::afterAbandon);
            return;
        }
        zip.Close();
        workspace->Commit();
    } catch (...) {
        const RunError error = CurrentRunError(workspace->Archive());
        ctx.outcome.stopped = RunFailure{request.output, error.message};
        ctx.outcome.diskFull = error.diskFull;
    }
}
