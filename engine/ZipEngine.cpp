// CZipEngine: opening, closing, flushing, entry information, comments, password and callbacks.
#include "ZipEngine.h"

#include "AddAhead.h"
#include "ArchiveOpen.h"
#include "DecodeAhead.h"
#include "DosTime.h"
#include "ExtractTarget.h"
#include "FileUtil.h"
#include "CentralDirectoryReader.h"
#include "NameEncoding.h"
#include "RecordWriter.h"
#include "WriteJournal.h"
#include "OpenArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace {

CentralDirectory LoadDirectoryFrom(const ReadAtFunction& read, uint64_t size, const std::string& path,
                                   size_t searchBuffer, const NameCharset* charset)
{
    CentralDirectory cd = ReadCentralDirectory(read, size, searchBuffer, path);
    if (charset) DecodeNamesWith(cd, *charset);
    return cd;
}

CentralDirectory LoadDirectory(const ArchiveFile& file, size_t searchBuffer, const NameCharset* charset)
{
    return LoadDirectoryFrom([&file](uint64_t offset, void* buf, size_t size) { return file.ReadAt(offset, buf, size); },
                             file.Size(), file.Path(), searchBuffer, charset);
}

// The first byte past every entry's data that starts at or after the directory (normally none).
uint64_t AppendPosition(const CentralDirectory& cd)
{
    return cd.tailOffset;
}

} // namespace

CZipEngine::CZipEngine() = default;
CZipEngine::~CZipEngine()
{
    try {
        Close(afterAbandon);
    } catch (...) {
    }
}

void CZipEngine::SetBufferSizes(int writeBuffer, int dataBuffer, int searchBuffer)
{
    if (m_state) return;
    m_writeBuffer = std::max(writeBuffer, 1024);
    m_dataBuffer = std::max(dataBuffer, 1024);
    m_searchBuffer = std::max(searchBuffer, 1024);
}

void CZipEngine::Open(const std::string& path, int mode, uint64_t /*volumeSize*/)
{
    if (m_state) return;
    auto state = std::make_unique<OpenArchive>();
    if (mode == zipCreate) {
        m_openCharset.reset(); // names added are written as UTF-8
        state->file.Open(path, O_RDWR | O_CREAT | O_EXCL, 0666);
        try {
            // A new archive is a valid empty archive from its first moment.
            const std::string end = BuildCentralDirectory({}, {}, 0);
            state->file.WriteAt(0, end.data(), end.size());
            state->file.Sync();
            SyncParentFolder(path);
        } catch (...) {
            state->file.Close();
            ::unlink(path.c_str());
            throw;
        }
        state->cd = CentralDirectory{};
    } else {
        state->readOnly = mode == zipOpenReadOnly;
        m_openCharset = m_charsetChooser ? m_charsetChooser(path) : m_nameCharset;
        const auto searchBuffer = static_cast<size_t>(m_searchBuffer);
        const NameCharset* charset = m_openCharset.get();
        // A journal a killed writer left is resolved here; a live writer's is left to it (ArchiveOpen.h).
        state->cd = OpenCommitted(state->file, path, state->readOnly ? O_RDONLY : O_RDWR,
                                  [&](const ReadAtFunction& read, uint64_t size) {
                                      struct stat st;
                                      if (::fstat(state->file.Fd(), &st) == 0 && S_ISDIR(st.st_mode))
                                          CFileException::ThrowErrno(EISDIR, path);
                                      return LoadDirectoryFrom(read, size, path, searchBuffer, charset);
                                  },
                                  state->journalNotice);
        // Writing would make a journal of its own where a stranger's lies, or build on a half-made change.
        if (!state->journalNotice.empty()) {
            state->readOnly = true;
            state->journalNotice += "; the archive is read as it stands and cannot be changed";
        }
    }
    state->appendOffset = AppendPosition(state->cd);
    state->file.MarkKnown();
    m_state = std::move(state);
    m_path = path;
    m_baseFolder.clear();
}

void CZipEngine::EndAhead()
{
    m_ahead.reset();
    m_readAhead.reset();
    m_extractFolder.reset();
}

namespace {

// The destination folder as the workers writing files ahead see it: opened once it exists (the run makes
// it with its first entry), and closed with the work ahead.
class AheadFolder {
public:
    explicit AheadFolder(std::string path) : m_path(path.empty() ? "." : std::move(path)) {}
    ~AheadFolder()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    AheadFolder(const AheadFolder&) = delete;
    AheadFolder& operator=(const AheadFolder&) = delete;
    int Fd()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd < 0) m_fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return m_fd;
    }

private:
    std::string m_path;
    std::mutex m_mutex;
    int m_fd = -1;
};

} // namespace

void CZipEngine::ReadAhead(std::vector<uint32_t> indexes, bool keepData, const std::string* destination)
{
    m_readAhead.reset();
    if (!m_state || indexes.empty()) return;
    DecodeAhead::FileWriter writeFile;
    if (destination && keepData && ExtractTarget::UnnamedWritesWork()) {
        auto folder = std::make_shared<AheadFolder>(*destination);
        writeFile = [folder](const CentralRecord& r, const uint8_t* data, size_t size) {
            EntryInfo info;
            FillEntryInfo(r, info);
            if (info.isFolder || info.isSymlink) return -1;
            const int dirFd = folder->Fd();
            return dirFd < 0 ? -1 : ExtractTarget::WriteUnnamed(dirFd, ExtractedFileMode(info), info.modTime, data, size);
        };
    }
    m_readAhead = std::make_unique<DecodeAhead>(m_state->file, m_state->cd.records, std::move(indexes), m_ignoreCrc,
                                                keepData, std::move(writeFile));
}

bool CZipEngine::IsClosed(bool /*archive*/) const { return !m_state; }

std::string CZipEngine::GetNameEncoding() const
{
    return m_state && m_openCharset ? m_openCharset->Name() : std::string();
}

bool CZipEngine::IsReadOnly() const { return m_state && m_state->readOnly; }

void CZipEngine::Flush()
{
    EndAhead();
    // An open journal means the archive's tail may be overwritten (an add that failed after its first write
    // included): the directory is written back even when no entry was added.
    if (!m_state || (!m_state->dirty && !m_state->journalActive)) return;
    if (m_state->readOnly) CZipException::Throw(CZipException::readOnlyArchive, m_path, 0, ReadOnlyDetail(*m_state));
    auto& s = *m_state;
    try {
        HoldForWrite(s);
        if (!s.journalActive) {
            WriteJournal::Begin(s.file, s.appendOffset);
            s.journalActive = true;
        }
        const uint64_t cdOffset = s.appendOffset;
        const std::string bytes = BuildCentralDirectory(s.cd.records, s.cd.comment, cdOffset);
        s.file.WriteAt(cdOffset, bytes.data(), bytes.size());
        s.file.Truncate(cdOffset + bytes.size());
        s.file.Sync();
        // The last look before the commit: a program that takes no lock may have written meanwhile.
        if (!s.file.Unchanged()) CZipException::Throw(CZipException::archiveChanged, m_path);
        WriteJournal::Commit(s.file.Path());
        s.journalActive = false;
        s.dirty = false;
        s.file.MarkKnown();
        s.cd.cdOffset = s.cd.tailOffset = cdOffset;
        s.cd.bias = 0;
        s.cd.warnings.clear(); // the end records are this engine's own now
        ReleaseAfterWrite(s);
    } catch (...) {
        RollBack();
        throw;
    }
    CloseUpReplaced();
}

void CZipEngine::CloseUpReplaced()
{
    auto& s = *m_state;
    if (s.replaced.empty()) return;
    // The directory on disk no longer names the replaced entries; their bytes are a gap now. Closing it up
    // is a change of its own, safe against a crash as a delete is.
    const uint64_t front = std::min(DataFront(s.cd.records), DataFront(s.replaced));
    s.replaced.clear();
    try {
        Compact(s.cd.records, front, nullptr);
    } catch (...) {
        // The replace is committed and the archive whole; only the gap stays. A compaction that could not be
        // finished has closed the archive, and that the caller must hear.
        if (!m_state) throw;
    }
}

void CZipEngine::RollBack()
{
    EndAhead();
    auto& s = *m_state;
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
        s.names.Forget();
        s.cd = LoadDirectory(s.file, static_cast<size_t>(m_searchBuffer), m_openCharset.get());
        s.appendOffset = AppendPosition(s.cd);
        s.dirty = false;
    } catch (...) {
        // The journal stays on disk; the next open of the archive rolls back.
    }
}

void CZipEngine::Close(int afterError)
{
    EndAhead();
    if (!m_state) return;
    if (afterError != afterAbandon) Flush();
    else RollBack();
    m_state->file.Close();
    m_state.reset();
}

uint32_t CZipEngine::GetEntryCount() const
{
    return m_state ? static_cast<uint32_t>(m_state->cd.records.size()) : 0;
}

std::vector<std::string> CZipEngine::GetOpenWarnings() const
{
    return m_state ? m_state->cd.warnings : std::vector<std::string>();
}

std::string CZipEngine::GetJournalNotice() const
{
    return m_state ? m_state->journalNotice : std::string();
}

std::string CZipEngine::DamageLine(const std::vector<std::string>& warnings)
{
    std::string line;
    for (const std::string& warning : warnings)
        line += (line.empty() ? "The archive is damaged: " : "; and ") + warning;
    return line;
}

bool CZipEngine::GetEntryInfo(uint32_t index, EntryInfo& info) const
{
    if (!m_state || index >= m_state->cd.records.size()) return false;
    FillEntryInfo(m_state->cd.records[index], info);
    return true;
}

EntryInfo CZipEngine::MakeEntryInfo(const CentralRecord& r)
{
    EntryInfo info;
    FillEntryInfo(r, info);
    return info;
}

void CZipEngine::FillEntryInfo(const CentralRecord& r, EntryInfo& info)
{
    // Assigned into the caller's strings, so a loop over every entry reuses their storage.
    const std::string_view name = r.Name();
    info.fileName.assign(name);
    info.comment.assign(r.Comment());
    const int64_t utc = r.UtcModTime();
    info.modTime = utc >= 0 ? static_cast<std::time_t>(utc) : DosDateTimeToTime(r.dosDate, r.dosTime);
    info.hostSystem = r.Host();
    info.externalAttributes = r.externalAttr;
    const uint32_t high = r.externalAttr >> 16;
    const bool carriesMode =
        high != 0 && (info.hostSystem == hostUnix || info.hostSystem == hostOsx || (r.externalAttr & 0x8000));
    info.unixMode = carriesMode ? high : 0;
    uint32_t attrs = r.externalAttr & (attrReadOnly | attrHidden | attrSystem | attrFolder | attrArchive);
    if (info.unixMode) {
        if (S_ISDIR(info.unixMode)) attrs |= attrFolder;
        if (!(info.unixMode & S_IWUSR)) attrs |= attrReadOnly;
    }
    info.attributes = attrs;
    const bool slash = !name.empty() && name.back() == '/';
    info.isFolder = slash || (attrs & attrFolder) != 0;
    if (info.isFolder && !slash && !info.fileName.empty()) info.fileName += '/';
    info.isSymlink = !info.isFolder && info.unixMode && S_ISLNK(info.unixMode);
    info.compressedSize = r.compressedSize;
    info.uncompressedSize = r.uncompressedSize;
    info.crc = r.crc;
    info.flags = r.flags;
    info.method = r.method;
}

std::string CZipEngine::GetArchiveComment() const { return m_state ? m_state->cd.comment : std::string(); }

bool CZipEngine::SetArchiveComment(const std::string& comment)
{
    if (!m_state || m_state->readOnly || comment.size() > kMax16) return false;
    m_state->cd.comment = comment;
    m_state->dirty = true;
    return true;
}

bool CZipEngine::SetEntryComment(uint32_t index, const std::string& comment)
{
    if (!m_state || m_state->readOnly || index >= m_state->cd.records.size() || comment.size() > kMax16) return false;
    m_readAhead.reset();
    m_state->cd.records[index].SetComment(comment);
    m_state->dirty = true;
    return true;
}

void CZipEngine::SetBaseFolder(const char* folder)
{
    if (!m_state || m_state->entryOpen) return;
    m_baseFolder = folder ? folder : "";
    while (m_baseFolder.size() > 1 && m_baseFolder.back() == '/') m_baseFolder.pop_back();
}

bool CZipEngine::SetPassword(const char* password, Encryption encryption)
{
    if (m_state && m_state->entryOpen) return false;
    m_password.clear();
    m_encryption = encryptTraditional;
    if (!password) return true;
    for (const char* p = password; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 1 || c > 127) return false;
    }
    m_password = password;
    m_encryption = encryption;
    return true;
}

void CZipEngine::RegisterCallback(ProgressCallback* callback, int kindMask)
{
    for (int bit = 0; bit < 8; ++bit)
        if (kindMask & (1 << bit)) m_callbacks[bit] = callback;
}

ProgressCallback* CZipEngine::CallbackFor(int kind) const
{
    for (int bit = 0; bit < 8; ++bit)
        if (kind == (1 << bit)) {
            if (ProgressCallback* cb = m_callbacks[bit]) {
                cb->m_iType = kind;
                return cb;
            }
            return nullptr;
        }
    return nullptr;
}
