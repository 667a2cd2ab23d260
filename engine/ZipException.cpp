// The engine's error table: one place mapping every code to its message text.
#include "ZipException.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct CodeText {
    int code;
    const char* text;
};

// C-library error numbers the engine may carry as codes, with their classic texts.
constexpr CodeText kCLibraryTexts[] = {
    {1, "Not super-user"}, {2, "No such file or directory"}, {4, "Interrupted system call"}, {5, "I/O error"},
    {6, "No such device or address"}, {9, "Bad file number"}, {12, "Not enough space"}, {13, "Permission denied"},
    {14, "Bad address"}, {17, "File exists"}, {18, "Cross-device link"}, {19, "No such device"},
    {20, "Not a directory"}, {21, "Is a directory"}, {22, "Invalid argument"}, {23, "File table overflow"},
    {24, "Too many open files"}, {27, "File too large"}, {28, "No space left on device"}, {29, "Illegal seek"},
    {30, "Read-only file system"},
};

constexpr CodeText kZipTexts[] = {
    {101, "Damaged or not a zip file"},
    {102, "Crc mismatched"},
    {103, "No disk-spanning callback functor set"},
    {104, "Disk change aborted"},
    {105, "Action aborted"},
    {106, "Action aborted safely"},
    {107, "The device selected for the disk spanning archive is non removable"},
    {108, "Limit of the maximum volumes reached (999)"},
    {109, "The filename of the file being added to the archive is too long"},
    {110, "Incorrect password set for the file being decrypted"},
    {111, "During testing found the directory with the size greater than 0"},
    {112, "Internal error"},
    {115, "Cannot create the file for the specified platform"},
    {116, "The central directory was not found in the archive (or you were trying to open not the last disk of a "
          "multi-disk archive)"},
    {117, "The compression method of this entry is not supported"},
    {118, "The encryption method of this entry is not supported"},
    {119, "The entry would be written outside the destination folder"},
    {120, "The archive file was changed or removed by another program"},
    {121, "The archive is open read-only"},
    {122, "The entry is too large to be read into memory"},
    {500, "Zlib Library error (end of stream)"},
    {503, "Zlib library error (stream error)"},
    {504, "Zlib library error (data error)"},
    {505, "Not enough memory"},
    {506, "Zlib library error (buffer error)"},
    {507, "Zlib library error (version error)"},
};

const char* Lookup(const CodeText* table, size_t n, int code)
{
    for (size_t i = 0; i < n; ++i)
        if (table[i].code == code) return table[i].text;
    return nullptr;
}

std::string SystemText(int err)
{
    if (err == 0) return "Unknown error";
    return std::strerror(err);
}

} // namespace

CZipException::CZipException(int code, std::string fileName, int sysError, std::string detail)
    : m_iCause(code), m_szFileName(std::move(fileName)), m_sysError(sysError ? sysError : errno),
      m_detail(std::move(detail))
{
    m_what = GetErrorMessage();
}

std::string CZipException::ErrorText(int code, int sysError)
{
    if (const char* t = Lookup(kZipTexts, std::size(kZipTexts), code)) return t;
    switch (code) {
    case notRemoved: return std::string("Error while removing a file (") + SystemText(sysError) + ")";
    case notRenamed: return std::string("Error while renaming a file (") + SystemText(sysError) + ")";
    case zlibErrno:
        return sysError ? SystemText(sysError) : ErrorText(generic, 0);
    default: break;
    }
    if (const char* t = Lookup(kCLibraryTexts, std::size(kCLibraryTexts), code)) return t;
    return SystemText(sysError);
}

std::string CZipException::GetErrorMessage() const
{
    std::string text = ErrorText(m_iCause, m_sysError);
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
    case Z_MEM_ERROR: return zlibMemory;
    case Z_BUF_ERROR: return zlibBuffer;
    case Z_VERSION_ERROR: return zlibVersion;
    default: return generic;
    }
}

void CZipException::Throw(int code, std::string fileName, int sysError, std::string detail)
{
    throw CZipException(code, std::move(fileName), sysError, std::move(detail));
}

void CZipException::ThrowZlib(int zlibResult, std::string fileName)
{
    throw CZipException(ZlibErrorToCode(zlibResult), std::move(fileName));
}

// ---- CFileException ----

namespace {
constexpr CodeText kFileTexts[] = {
    {CFileException::genericException, "An unknown error occurred while accessing %1."},
    {CFileException::fileNotFound, "%1 was not found."},
    {CFileException::badPath, "%1 contains an incorrect path."},
    {CFileException::tooManyOpenFiles, "Could not open %1 because there are too many open files."},
    {CFileException::accessDenied, "Access to %1 was denied."},
    {CFileException::invalidFile, "An incorrect file handle was associated with %1."},
    {CFileException::removeCurrentDir, "Could not remove %1 because it is the current directory."},
    {CFileException::directoryFull, "Could not create %1 because the directory is full."},
    {CFileException::badSeek, "Seek failed on %1"},
    {CFileException::hardIO, "A hardware I/O error was reported while accessing %1."},
    {CFileException::sharingViolation, "A sharing violation occurred while accessing %1."},
    {CFileException::lockViolation, "A locking violation occurred while accessing %1."},
    {CFileException::diskFull, "Disk full while accessing %1."},
    {CFileException::endOfFile, "An attempt was made to access %1 past its end."},
};
} // namespace

CFileException::CFileException(int cause, int osError, std::string fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
{
    m_what = GetErrorMessage();
}

std::string CFileException::GetErrorMessage() const
{
    const char* t = Lookup(kFileTexts, std::size(kFileTexts), m_cause);
    std::string text = t ? t : kFileTexts[0].text;
    const std::string name = m_strFileName.empty() ? std::string("an unnamed file") : m_strFileName;
    if (auto pos = text.find("%1"); pos != std::string::npos) text.replace(pos, 2, name);
    if (m_lOsError != 0 && m_cause != diskFull && m_cause != fileNotFound && m_cause != accessDenied)
        text += std::string(" (") + std::strerror(m_lOsError) + ")";
    return text;
}

int CFileException::CauseFromErrno(int err)
{
    switch (err) {
    case ENOENT: return fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return badPath;
    case EMFILE: case ENFILE: return tooManyOpenFiles;
    case EACCES: case EPERM: case EROFS: return accessDenied;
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
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "Not enough memory";
    return e.what();
}
