// The engine's error values: the error list's rows looked up for texts and kinds, and the two exceptions.
#include "ZipException.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// Error numbers become texts and kinds by lookup in constant tables, which are built by expanding
// each list macro with a row macro. Both exceptions compose their message once, in the
// constructor, from the table row and what was passed in. ThrowZlib and ThrowErrno first map a
// foreign result to one of the engine's own codes, while DescribeException and ExceptionKind go
// the other way, from a caught std::exception to its text and kind.
#define KESTRUNE_ROW(name, code, kind, sys, text) ErrorRow{code, #name, ErrorKind::kind, SysClass::sys, text},
constexpr ErrorRow kZipRows[] = {KESTRUNE_ZIP_ERRORS(KESTRUNE_ROW)};
constexpr ErrorRow kFileRows[] = {KESTRUNE_FILE_ERRORS(KESTRUNE_ROW)};
#undef KESTRUNE_ROW
#define KESTRUNE_DETAIL_ROW(name, number, text) DetailRow{number, #name, text},
constexpr DetailRow kDetailRows[] = {KESTRUNE_ZIP_DETAILS(KESTRUNE_DETAIL_ROW)};
#undef KESTRUNE_DETAIL_ROW

// The C-library rows carry Linux's numbers; the file errors' kinds are looked up by errno through them.
static_assert(CZipException::clibNoEnt == ENOENT && CZipException::clibAccess == EACCES &&
              CZipException::clibNoSpc == ENOSPC && CZipException::clibRoFs == EROFS &&
              CZipException::clibIsDir == EISDIR && CZipException::clibIo == EIO);

// Linear scan in which the first row with the code wins; null when there is none. The pointer
// stays valid because the tables have static storage.
const ErrorRow* Find(std::span<const ErrorRow> rows, int code)
{
    for (const ErrorRow& row : rows)
        if (row.code == code) return &row;
    return nullptr;
}

std::string SystemText(int err)
{
    // strerror(0) would describe success, which makes no sense inside an error message.
    if (err == 0) return "Unknown error";
    return std::strerror(err);
}

} // namespace

namespace ErrorList {

std::span<const ErrorRow> ZipRows() { return kZipRows; }
std::span<const ErrorRow> FileRows() { return kFileRows; }
std::span<const DetailRow> DetailRows() { return kDetailRows; }
const ErrorRow* FindZip(int code) { return Find(kZipRows, code); }
const ErrorRow* FindFile(int cause) { return Find(kFileRows, cause); }

} // namespace ErrorList

// A number without a row leaves the text empty while code is still set, and GetErrorMessage then
// adds no parentheses. A row's text without %1 drops the word.
ErrorDetail::ErrorDetail(ZipDetail detail, std::string_view word) : code(detail)
{
    for (const DetailRow& row : kDetailRows) {
        if (row.number != static_cast<int>(detail)) continue;
        text = row.text;
        if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, word);
        break;
    }
}

ErrorDetail::ErrorDetail(ZipDetail detail, std::string_view word, std::string_view library) : ErrorDetail(detail, word)
{
    // Adds the library's own words after the detail: "x" with library "y" becomes "x (y)".
    if (!library.empty()) (text += " (").append(library) += ")";
}

CZipException::CZipException(int code, std::string fileName, int sysError, ErrorDetail detail)
    : m_iCause(code), m_fileName(std::move(fileName)), m_sysError(sysError), m_detail(std::move(detail.text)),
      m_detailCode(detail.code)
{
    // Must come after the members are set, since GetErrorMessage reads the code, the system error
    // and the detail.
    m_what = GetErrorMessage();
}

std::string CZipException::ErrorText(int code, int sysError)
{
    const ErrorRow* row = ErrorList::FindZip(code);
    // A code with no row is described by the system error alone: ENOENT gives strerror's text for
    // it, 0 gives "Unknown error".
    if (!row) return SystemText(sysError);
    switch (row->sys) {
    // An appended row gets its parentheses even when sysError is 0; a message row then falls back
    // on its own text.
    case SysClass::appended: return std::string(row->text) + " (" + SystemText(sysError) + ")";
    case SysClass::message: return sysError ? SystemText(sysError) : std::string(row->text);
    default: return row->text;
    }
}

ErrorKind CZipException::Kind(int code)
{
    const ErrorRow* row = ErrorList::FindZip(code);
    return row ? row->kind : ErrorKind::run;
}

std::string CZipException::GetErrorMessage() const
{
    std::string text = ErrorText(m_iCause, m_sysError);
    // The detail follows any system text, as in "text (system) (detail)". The file name is left
    // out here, unlike in CFileException's message.
    if (!m_detail.empty()) text += " (" + m_detail + ")";
    return text;
}

int CZipException::ZlibErrorToCode(int zlibResult)
{
    switch (zlibResult) {
    case Z_STREAM_END: return zlibEndOfStream;
    case Z_NEED_DICT: return zlibNeedDict;
    case Z_ERRNO: return zlibErrno;
    case Z_STREAM_ERROR: return zlibStream;
    case Z_DATA_ERROR: return zlibData;
    // Shares its code with the text DescribeException gives std::bad_alloc, so running out of
    // memory reads the same from either source.
    case Z_MEM_ERROR: return notEnoughMemory;
    case Z_BUF_ERROR: return zlibBuffer;
    case Z_VERSION_ERROR: return zlibVersion;
    default: return generic;
    }
}

void CZipException::Throw(int code, std::string fileName, int sysError, ErrorDetail detail)
{
    throw CZipException(code, std::move(fileName), sysError, std::move(detail));
}

void CZipException::ThrowZlib(int zlibResult, std::string fileName)
{
    // No call of ours failed: zlib reports through its result, never through errno.
    throw CZipException(ZlibErrorToCode(zlibResult), std::move(fileName));
}

// ---- CFileException ----

CFileException::CFileException(int cause, int sysError, std::string fileName)
    : m_cause(cause), m_sysError(sysError), m_fileName(std::move(fileName))
{
    m_what = GetErrorMessage();
}

std::string CFileException::GetErrorMessage() const
{
    const ErrorRow* row = ErrorList::FindFile(m_cause);
    // An unlisted cause borrows the generic row, so genericException must keep its row in the
    // list: row is used below without another null check.
    if (!row) row = ErrorList::FindFile(genericException);
    std::string text = row->text;
    const std::string name = m_fileName.empty() ? std::string("an unnamed file") : m_fileName;
    if (auto pos = text.find("%1"); pos != std::string::npos) text.replace(pos, 2, name);
    // Unlike ErrorText, this adds nothing when there is no system error.
    if (m_sysError != 0 && row->sys == SysClass::appended) text += std::string(" (") + std::strerror(m_sysError) + ")";
    return text;
}

ErrorKind CFileException::Kind() const
{
    // The system error is asked before the cause: ENOSPC finds the clibNoSpc row and, if that row
    // is marked isCode, its kind wins. The isCode test keeps out ZIP rows whose number merely
    // equals an errno.
    if (const ErrorRow* row = ErrorList::FindZip(m_sysError); row && row->sys == SysClass::isCode) return row->kind;
    const ErrorRow* row = ErrorList::FindFile(m_cause);
    return row ? row->kind : ErrorKind::run;
}

// Several errnos share a cause, for example ENOSPC, EDQUOT and EFBIG all give diskFull. ThrowErrno
// passes the errno along as well, so the message and Kind can still tell them apart.
int CFileException::CauseFromErrno(int err)
{
    switch (err) {
    case ENOENT: return fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return badPath;
    case EMFILE: case ENFILE: return tooManyOpenFiles;
    case EACCES: case EPERM: return accessDenied;
    case EROFS: return readOnlyFileSystem;
    case EBADF: return invalidFile;
    case EBUSY: return sharingViolation;
    case ENOSPC: case EDQUOT: case EFBIG: return diskFull;
    case ESPIPE: case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    default: return genericException;
    }
}

void CFileException::ThrowErrno(int err, const std::string& fileName)
{
    throw CFileException(CauseFromErrno(err), err, fileName);
}

std::string DescribeException(const std::exception& e)
{
    if (auto* z = dynamic_cast<const CZipException*>(&e)) return z->GetErrorMessage();
    if (auto* f = dynamic_cast<const CFileException*>(&e)) return f->GetErrorMessage();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return CZipException::ErrorText(CZipException::notEnoughMemory);
    return e.what();
}

ErrorKind ExceptionKind(const std::exception& e)
{
    if (auto* z = dynamic_cast<const CZipException*>(&e)) return CZipException::Kind(z->m_iCause);
    if (auto* f = dynamic_cast<const CFileException*>(&e)) return f->Kind();
    // Anything but the engine's two exceptions counts as run, std::bad_alloc included.
    return ErrorKind::run;
}
