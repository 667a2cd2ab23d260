// ArchiveWriter: adding, deleting, comments, flushing and the journal steps (ArchiveWriter.h).
#include "ArchiveWriter.h"

#include "AddAhead.h"
#include "ArchiveCompactor.h"
#include "ArchiveReader.h"
#include "EngineSettings.h"
#include "EntryWriter.h"
#include "OpenArchive.h"
#include "RecordWriter.h"
#include "WriteJournal.h"
#include "ZipException.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

std::string JoinComponents(const std::string& path)
{
    std::string out;
    size_t pos = 0;
    while (pos <= path.size()) {
        const size_t slash = path.find('/', pos);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string part = path.substr(pos, end - pos);
        if (!part.empty() && part != "." && part != "..") out += (out.empty() ? "" : "/") + part;
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return out;
}

} // namespace

ArchiveWriter::ArchiveWriter(const EngineSettings& settings, const ArchiveReader& reader)
    : m_settings(settings), m_reader(reader)
{
}

ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::BeginWrite(OpenArchive& s)
{
    if (s.readOnly) CZipException::Throw(CZipException::readOnlyArchive, s.path, 0, ReadOnlyDetail(s));
    // Writing into a file another program removed, replaced or wrote to would lose a change while reporting
    // success; checked before every entry, as the lock keeps out only other Kestrune processes.
    HoldForWrite(s);
    if (!s.journalActive) {
        WriteJournal::Begin(s.file, s.appendOffset);
        s.journalActive = true;
    }
}

std::string ArchiveWriter::StoredNameFor(const std::string& path, bool fullPath) const
{
    const std::string& baseFolder = m_settings.baseFolder;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (fullPath) return JoinComponents(p);
    if (!baseFolder.empty()) {
        if (p == baseFolder) return std::string();
        const std::string prefix = baseFolder == "/" ? "/" : baseFolder + "/";
        if (p.compare(0, prefix.size(), prefix) == 0) return JoinComponents(p.substr(prefix.size()));
    }
    const auto slash = p.rfind('/');
    return JoinComponents(slash == std::string::npos ? p : p.substr(slash + 1));
}

std::string ArchiveWriter::AddedNameFor(const std::string& path, bool isDir, bool fullPath) const
{
    std::string name = StoredNameFor(path, fullPath);
    if (!name.empty() && !m_storedFolder.empty()) name = m_storedFolder + "/" + name;
    if (!name.empty() && isDir) name += '/';
    return name;
}

void ArchiveWriter::SetStoredFolder(const std::string& folder)
{
    m_storedFolder = JoinComponents(folder);
}

bool ArchiveWriter::WouldReplace(OpenArchive& s, const std::string& path, bool fullPath) const
{
    struct stat st;
    const bool isDir = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const std::string name = AddedNameFor(path, isDir, fullPath);
    return !name.empty() && !s.nameIndex.Find(s.directory.records, name).empty();
}

std::string ArchiveWriter::NameClash(OpenArchive& s, const std::string& path, bool fullPath) const
{
    struct stat st;
    const bool isDir = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    std::string name = AddedNameFor(path, isDir, fullPath);
    while (!name.empty() && name.back() == '/') name.pop_back();
    if (name.empty()) return {};
    if (!isDir && s.nameIndex.HoldsBelow(s.directory.records, name)) return name + "/";
    // Each folder on the way, and a folder's own name, must not be a file's.
    const auto isFile = [&](const std::string& folder) {
        for (uint32_t index : s.nameIndex.Find(s.directory.records, folder))
            if (!EntryInfoOf(s.directory.records[index]).isFolder) return true;
        return false;
    };
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        if (isFile(name.substr(0, slash))) return name.substr(0, slash);
    if (isDir && isFile(name)) return name;
    return {};
}

bool ArchiveWriter::Add(OpenArchive& s, const std::string& path, int level, bool fullPath)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) CFileException::ThrowErrno(errno, path);
    const bool isDir = S_ISDIR(st.st_mode);
    const bool isLink = S_ISLNK(st.st_mode);
    if (!isDir && !isLink && !S_ISREG(st.st_mode)) return false; // devices, pipes and sockets are not archived
    struct stat self;
    if (::fstat(s.file.Fd(), &self) == 0 && self.st_dev == st.st_dev && self.st_ino == st.st_ino)
        return false; // the archive itself, met in a folder walk: it cannot hold itself

    const std::string name = AddedNameFor(path, isDir, fullPath);
    // The base folder's own item: its contents are stored relative to it, the folder itself has no name.
    if (name.empty()) return isDir;
    if (name.size() > kMax16) CZipException::Throw(CZipException::tooLongFileName, path);

    BeginWrite(s);
    s.addingEntry = true;
    try {
        CentralRecord r = NewEntryRecord(name, st, s.appendOffset);
        NewEntryOptions options;
        options.level = level;
        options.password = &m_settings.password;
        options.aes = m_settings.addWithAes;
        options.prepared = m_compressAhead.get();
        options.progress = m_settings.callbacks.For(cbAdd);
        const uint64_t end = WriteNewEntry(s.file, r, path, st, options);
        // Entries of this name go from the directory now; their space is closed up after the next Flush.
        const std::vector<uint32_t> older = s.nameIndex.Find(s.directory.records, name);
        for (auto k = older.rbegin(); k != older.rend(); ++k) {
            s.replaced.push_back(std::move(s.directory.records[*k]));
            s.directory.records.erase(s.directory.records.begin() + *k);
        }
        s.nameIndex.Added(name, r.localHeaderOffset);
        s.directory.records.push_back(std::move(r));
        s.appendOffset = end;
        s.directoryChanged = true;
        s.addingEntry = false;
    } catch (...) {
        s.addingEntry = false;
        // Give back the space of the half-written entry so the directory can still be written.
        try {
            s.file.Truncate(s.appendOffset);
        } catch (...) {
        }
        throw;
    }
    return true;
}

void ArchiveWriter::AbortNewEntry(OpenArchive& s)
{
    // Add discards a half-written entry itself; nothing of it reached the directory.
    s.addingEntry = false;
}

void ArchiveWriter::PrepareAhead(const std::vector<std::string>& paths, int level, const std::vector<uint64_t>& sizes)
{
    m_compressAhead.reset();
    if (!paths.empty()) m_compressAhead = std::make_unique<AddAhead>(paths, level, sizes);
}

void ArchiveWriter::EndPrepareAhead()
{
    m_compressAhead.reset();
}

void ArchiveWriter::Delete(OpenArchive& s, std::vector<uint32_t> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    while (!indexes.empty() && indexes.back() >= s.directory.records.size()) indexes.pop_back();
    if (indexes.empty()) return;
    if (s.readOnly) CZipException::Throw(CZipException::readOnlyArchive, s.path, 0, ReadOnlyDetail(s));
    Flush(s); // our own pending writes first: after them the file is as we know it
    const size_t count = s.directory.records.size();

    if (ProgressCallback* scan = m_settings.callbacks.For(cbDeleteCnt)) {
        scan->Init(nullptr, s.path.c_str());
        scan->SetTotal(count);
        for (size_t i = 256; i <= count; i += 256)
            if (!scan->Step(256)) CZipException::Throw(CZipException::abortedAction, s.path);
        scan->End();
    }

    std::vector<bool> deleted(count, false);
    for (uint32_t i : indexes) deleted[i] = true;
    std::vector<CentralRecord> kept;
    kept.reserve(count - indexes.size());
    for (size_t i = 0; i < count; ++i)
        if (!deleted[i]) kept.push_back(s.directory.records[i]);
    Compact(s, std::move(kept), DataFront(s, s.directory.records), m_settings.callbacks.For(cbDelete));
}

bool ArchiveWriter::SetArchiveComment(OpenArchive& s, const std::string& comment)
{
    if (s.readOnly || comment.size() > kMax16) return false;
    s.directory.comment = comment;
    s.directoryChanged = true;
    return true;
}

bool ArchiveWriter::SetEntryComment(OpenArchive& s, uint32_t index, const std::string& comment)
{
    if (s.readOnly || index >= s.directory.records.size() || comment.size() > kMax16) return false;
    s.directory.records[index].SetComment(comment);
    s.directoryChanged = true;
    return true;
}

void ArchiveWriter::Flush(OpenArchive& s)
{
    // An open journal means the archive's tail may be overwritten (an add that failed after its first write
    // included): the directory is written back even when no entry was added.
    if (!s.directoryChanged && !s.journalActive) return;
    if (s.readOnly) CZipException::Throw(CZipException::readOnlyArchive, s.path, 0, ReadOnlyDetail(s));
    try {
        HoldForWrite(s);
        if (!s.journalActive) {
            WriteJournal::Begin(s.file, s.appendOffset);
            s.journalActive = true;
        }
        const uint64_t cdOffset = s.appendOffset;
        const std::string bytes = BuildCentralDirectory(s.directory.records, s.directory.comment, cdOffset);
        s.file.WriteAt(cdOffset, bytes.data(), bytes.size());
        s.file.Truncate(cdOffset + bytes.size());
        s.file.Sync();
        // The last look before the commit: a program that takes no lock may have written meanwhile.
        if (!s.file.Unchanged()) CZipException::Throw(CZipException::archiveChanged, s.path);
        WriteJournal::Commit(s.file.Path());
        s.journalActive = false;
        s.directoryChanged = false;
        s.file.MarkKnown();
        s.directory.cdOffset = s.directory.tailOffset = cdOffset;
        s.directory.bias = 0;
        s.directory.warnings.clear(); // the end records are this engine's own now
        ReleaseAfterWrite(s);
    } catch (...) {
        RollBack(s);
        throw;
    }
    CloseUpReplaced(s);
}

void ArchiveWriter::CloseUpReplaced(OpenArchive& s)
{
    if (s.replaced.empty()) return;
    // The directory on disk no longer names the replaced entries; their bytes are a gap now. Closing it up
    // is a change of its own, safe against a crash as a delete is.
    const uint64_t front = std::min(DataFront(s, s.directory.records), DataFront(s, s.replaced));
    s.replaced.clear();
    try {
        Compact(s, s.directory.records, front, nullptr);
    } catch (...) {
        // The replace is committed and the archive whole; only the gap stays. A compaction that could not be
        // finished loses the archive, and that the caller must hear.
        if (s.lost) throw;
    }
}

void ArchiveWriter::RollBack(OpenArchive& s)
{
    if (!s.journalActive) {
        ReleaseAfterWrite(s);
        return;
    }
    try {
        // Undoing over another program's write would destroy it: its file is then left as it made it,
        // and this engine's unfinished change is dropped with the journal.
        if (s.file.Unchanged()) WriteJournal::Rollback(s.file);
        else WriteJournal::Commit(s.file.Path());
        s.journalActive = false;
        ReleaseAfterWrite(s);
        s.file.MarkKnown();
        s.replaced.clear();
        s.nameIndex.Forget();
        m_reader.Reload(s);
        s.directoryChanged = false;
    } catch (...) {
        // The journal stays on disk; the next open of the archive rolls back.
    }
}

void ArchiveWriter::Close(OpenArchive& s, bool abandon)
{
    if (abandon) RollBack(s);
    else Flush(s);
    s.file.Close();
}
