// CZipEngine: the engine's face. Each operation checks that an archive is open where it must be and hands
// the work to the piece that does it: ArchiveReader, EntryExtractor, ArchiveWriter (which compacts through
// ArchiveCompactor.h). What the caller sets is kept here, in EngineSettings and the pieces' setters.
#include "ZipEngine.h"

#include "ArchiveReader.h"
#include "ArchiveWriter.h"
#include "Codec.h"
#include "EntryExtractor.h"
#include "NameEncoding.h"
#include "OpenArchive.h"
#include "OtherFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

static_assert(CZipEngine::kLevelUltra == kLevelUltra, "the face's Ultra is the codec's");

namespace {

// A level AddFile and PrepareAhead take: 0-9 and kLevelUltra as they are, anything else 6.
int UsableLevel(int level)
{
    return level < 0 || level > CZipEngine::kLevelUltra ? 6 : level;
}

// Whether the file begins with one of the signatures a ZIP archive begins with (a local header, an empty
// archive's end record, a split or spanned archive's marker). Such a file is never read as another format.
bool BeginsAsZip(const std::string& path)
{
    // Non-blocking: a FIFO must not wait here for a writer (the ZIP reader refuses what is no regular file).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false; // the ZIP reader says why
    unsigned char head[4] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got != 4 || head[0] != 'P' || head[1] != 'K') return false;
    return (head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8) ||
           (head[2] == '0' && head[3] == '0');
}

// Only regular files are archives of other formats; anything else is left to the ZIP reader's own refusal.
bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Raised by the changing calls while another format is open: only ZIP archives are written.
[[noreturn]] void ThrowOtherFormatReadOnly(const std::string& path, const std::string& format)
{
    CZipException::Throw(CZipException::readOnlyArchive, path, 0, "a " + format + " archive is only read");
}

} // namespace

CZipEngine::CZipEngine()
    : m_reader(std::make_unique<ArchiveReader>()),
      m_extractor(std::make_unique<EntryExtractor>(m_settings)),
      m_writer(std::make_unique<ArchiveWriter>(m_settings, *m_reader))
{
}

CZipEngine::~CZipEngine()
{
    try {
        Close(afterAbandon);
    } catch (...) {
    }
}

OpenArchive& CZipEngine::Archive()
{
    if (!m_archive) CZipException::Throw(CZipException::internalError, m_archivePath, 0, ZipDetail::noArchiveOpen);
    return *m_archive;
}

void CZipEngine::Change(const std::function<void(OpenArchive&)>& change)
{
    try {
        change(*m_archive);
    } catch (...) {
        if (m_archive && m_archive->lost) m_archive.reset();
        throw;
    }
}

void CZipEngine::EndAhead()
{
    m_writer->EndPrepareAhead();
    m_extractor->EndWorkAhead();
}

void CZipEngine::SetBufferSizes(int /*writeBuffer*/, int /*dataBuffer*/, int searchBuffer)
{
    if (m_archive) return;
    m_reader->SetSearchBufferSize(searchBuffer);
}

void CZipEngine::Open(const std::string& path, int mode, uint64_t /*volumeSize*/)
{
    if (m_archive || m_other) return;
    const OtherFormatOpener& other = GetOtherFormatOpener();
    const bool mayBeOther = mode != zipCreate && other;
    // A tar holding a ZIP ends with that ZIP's end record: other formats are asked first, by their own
    // signatures, for every file that does not begin as a ZIP.
    const OtherFormatOptions options{m_settings.password, m_openProgress, m_keepOtherData};
    if (mayBeOther && IsRegularFile(path) && !BeginsAsZip(path)) m_other = other(path, false, options);
    if (!m_other) {
        try {
            m_archive = m_reader->Open(path, mode == zipCreate, mode == zipOpenReadOnly);
        } catch (const CZipException& e) {
            // No ZIP at all: a single compressed file (notes.txt.gz) may still be one.
            if (!mayBeOther || e.m_iCause != CZipException::cdirNotFound || !IsRegularFile(path) || BeginsAsZip(path))
                throw;
            m_other = other(path, true, options);
            if (!m_other) throw;
        }
    }
    m_archivePath = path;
    m_settings.baseFolder.clear();
}

bool CZipEngine::SetNameEncoding(const std::string& name) { return m_reader->SetNameEncoding(name); }

void CZipEngine::SetNameCharsetChooser(NameCharsetChooser chooser)
{
    m_reader->SetNameCharsetChooser(std::move(chooser));
}

std::string CZipEngine::GetNameEncoding() const
{
    return m_archive && m_archive->nameCharset ? m_archive->nameCharset->Name() : std::string();
}

void CZipEngine::SetIgnoreCrc(bool ignore) { m_extractor->SetIgnoreCrc(ignore); }
bool CZipEngine::GetIgnoreCrc() const { return m_extractor->IgnoresCrc(); }

bool CZipEngine::IsClosed(bool /*archive*/) const { return !m_archive && !m_other; }

bool CZipEngine::IsReadOnly() const { return m_other || (m_archive && m_archive->readOnly); }

std::string CZipEngine::GetFormatName() const
{
    return m_other ? m_other->FormatName() : m_archive ? std::string("ZIP") : std::string();
}

void CZipEngine::Flush()
{
    EndAhead();
    if (m_archive) Change([this](OpenArchive& archive) { m_writer->Flush(archive); });
}

void CZipEngine::Close(int afterError)
{
    EndAhead();
    m_other.reset();
    if (!m_archive) return;
    Change([&](OpenArchive& archive) { m_writer->Close(archive, afterError == afterAbandon); });
    m_archive.reset();
}

uint32_t CZipEngine::GetEntryCount() const
{
    if (m_other) return m_other->Count();
    return m_archive ? static_cast<uint32_t>(m_archive->directory.records.size()) : 0;
}

std::vector<std::string> CZipEngine::GetOpenWarnings() const
{
    if (m_other) return m_other->Warnings();
    return m_archive ? m_archive->directory.warnings : std::vector<std::string>();
}

std::string CZipEngine::GetJournalNotice() const
{
    return m_archive ? m_archive->journalNotice : std::string();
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
    if (m_other) {
        if (index >= m_other->Count()) return false;
        info = m_other->Info(index);
        return true;
    }
    if (!m_archive || index >= m_archive->directory.records.size()) return false;
    FillEntryInfo(m_archive->directory.records[index], info);
    return true;
}

bool CZipEngine::ExtractEntry(uint32_t index, const std::string& destination, bool fullPath, const char* newName,
                              size_t /*bufferSize*/)
{
    if (m_other)
        return m_extractor->ExtractOther(*m_other, index, destination, fullPath, newName, true) ==
               EntryExtractor::Outcome::extracted;
    return m_extractor->Extract(Archive(), index, destination, fullPath, newName, true) ==
           EntryExtractor::Outcome::extracted;
}

CZipEngine::ExtractResult CZipEngine::ExtractEntryKeeping(uint32_t index, const std::string& destination,
                                                          bool fullPath, const char* newName, size_t /*bufferSize*/)
{
    const EntryExtractor::Outcome outcome =
        m_other ? m_extractor->ExtractOther(*m_other, index, destination, fullPath, newName, false)
                : m_extractor->Extract(Archive(), index, destination, fullPath, newName, false);
    switch (outcome) {
    case EntryExtractor::Outcome::extracted: return extracted;
    case EntryExtractor::Outcome::extractedBadData: return extractedBadData;
    case EntryExtractor::Outcome::keptExisting: break;
    }
    return keptExisting;
}

std::string CZipEngine::GetExtractPath(const std::string& entryName, const std::string& destination, bool fullPath,
                                       const char* newName) const
{
    return m_extractor->ExtractPath(entryName, destination, fullPath, newName);
}

bool CZipEngine::ExtractEntryToMemory(uint32_t index, std::vector<uint8_t>& out, size_t /*bufferSize*/,
                                      uint64_t limit)
{
    if (m_other) return m_extractor->OtherToMemory(*m_other, index, out, limit);
    return m_extractor->ExtractToMemory(Archive(), index, out, limit);
}

void CZipEngine::ApplyPendingFolderAttributes() { m_extractor->ApplyPendingFolderAttributes(); }

bool CZipEngine::TestEntry(uint32_t index, size_t /*bufferSize*/)
{
    if (m_other) return m_extractor->TestOther(*m_other, index);
    return m_extractor->Test(Archive(), index);
}

void CZipEngine::ReadAhead(std::vector<uint32_t> indexes, bool keepData, const std::string* destination)
{
    m_extractor->EndReadAhead();
    if (m_archive) m_extractor->ReadAhead(*m_archive, std::move(indexes), keepData, destination);
    else if (m_other && destination && keepData) m_extractor->ReadAheadOther(*m_other, indexes, *destination);
}

bool CZipEngine::AddFile(const std::string& path, int level, bool fullPath, int /*options*/, size_t /*bufferSize*/)
{
    m_extractor->EndReadAhead();
    if (m_other) ThrowOtherFormatReadOnly(m_archivePath, m_other->FormatName());
    return m_archive && m_writer->Add(*m_archive, path, UsableLevel(level), fullPath);
}

void CZipEngine::AbortNewEntry(bool /*afterError*/)
{
    if (m_archive) m_writer->AbortNewEntry(*m_archive);
}

bool CZipEngine::WouldReplace(const std::string& path, bool fullPath)
{
    return m_archive && m_writer->WouldReplace(*m_archive, path, fullPath);
}

std::string CZipEngine::NameClash(const std::string& path, bool fullPath)
{
    return m_archive ? m_writer->NameClash(*m_archive, path, fullPath) : std::string();
}

std::string CZipEngine::AddedNameFor(const std::string& path, bool isDir, bool fullPath) const
{
    return m_writer->AddedNameFor(path, isDir, fullPath);
}

void CZipEngine::PrepareAhead(const std::vector<std::string>& paths, int level, const std::vector<uint64_t>& sizes)
{
    m_writer->PrepareAhead(paths, UsableLevel(level), sizes);
}

void CZipEngine::SetBaseFolder(const char* folder)
{
    if (!m_archive || m_archive->addingEntry) return;
    std::string& base = m_settings.baseFolder;
    base = folder ? folder : "";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
}

void CZipEngine::SetStoredFolder(const std::string& folder) { m_writer->SetStoredFolder(folder); }

bool CZipEngine::SetPassword(const char* password, Encryption encryption)
{
    if (m_archive && m_archive->addingEntry) return false;
    m_settings.password.clear();
    m_settings.addWithAes = false;
    if (!password) return true;
    for (const char* p = password; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 1 || c > 127) return false;
    }
    m_settings.password = password;
    m_settings.addWithAes = encryption == encryptAes256;
    return true;
}

void CZipEngine::DeleteEntries(std::vector<uint32_t> indexes)
{
    EndAhead();
    if (m_other) ThrowOtherFormatReadOnly(m_archivePath, m_other->FormatName());
    if (m_archive) Change([&](OpenArchive& archive) { m_writer->Delete(archive, std::move(indexes)); });
}

std::string CZipEngine::GetArchiveComment() const { return m_archive ? m_archive->directory.comment : std::string(); }

bool CZipEngine::SetArchiveComment(const std::string& comment)
{
    return m_archive && m_writer->SetArchiveComment(*m_archive, comment);
}

bool CZipEngine::SetEntryComment(uint32_t index, const std::string& comment)
{
    if (!m_archive) return false;
    m_extractor->EndReadAhead(); // the workers read the records
    return m_writer->SetEntryComment(*m_archive, index, comment);
}

void CZipEngine::RegisterCallback(ProgressCallback* callback, int kindMask)
{
    m_settings.callbacks.Bind(callback, kindMask);
}
