// Engine error values: CZipException with its cause codes and texts, and the file-system exception.
#pragma once

#include <exception>
#include <string>

// Raised by the engine for ZIP-level failures. The code picks the message from one table
// (ZipException.cpp) so a code and its text cannot drift apart.
class CZipException : public std::exception {
public:
    enum Code {
        none = 0,
        generic = 100,
        badZipFile = 101,
        badCrc = 102,
        noCallback = 103,
        aborted = 104,
        abortedAction = 105,
        abortedSafely = 106,
        nonRemovable = 107,
        tooManyVolumes = 108,
        tooLongFileName = 109,
        badPassword = 110,
        dirWithSize = 111,
        internalError = 112,
        notRemoved = 113,
        notRenamed = 114,
        platformNotSupported = 115,
        cdirNotFound = 116,
        // Codes of our own, beyond the classic table.
        unsupportedMethod = 117,   // compression method the engine cannot decode
        unsupportedEncryption = 118, // AES and other strong encryption
        unsafePath = 119,          // entry would be written outside the destination
        archiveChanged = 120,      // the archive file changed under the engine
        readOnlyArchive = 121,     // a write on an archive opened read-only
        entryTooLarge = 122,       // in-memory extraction over its limit
        zlibEndOfStream = 500,
        zlibNeedDict = 501,
        zlibErrno = 502,
        zlibStream = 503,
        zlibData = 504,
        zlibMemory = 505,
        zlibBuffer = 506,
        zlibVersion = 507,
    };

    // sysError: the errno that goes with codes 113, 114, 502 and the C-library codes; 0 = take errno now.
    explicit CZipException(int code, std::string fileName = {}, int sysError = 0, std::string detail = {});

    int m_iCause;
    std::string m_szFileName;
    int m_sysError;
    std::string m_detail; // extra words for our own codes (method name, path), may be empty

    // The user-facing message for this exception.
    std::string GetErrorMessage() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    // Maps a zlib return code (Z_STREAM_END, Z_DATA_ERROR, ...) to the engine's code.
    static int ZlibErrorToCode(int zlibResult);
    // The text of the table for a code (sysError used for 113/114/502/C-library codes).
    static std::string ErrorText(int code, int sysError);

    [[noreturn]] static void Throw(int code, std::string fileName = {}, int sysError = 0, std::string detail = {});
    [[noreturn]] static void ThrowZlib(int zlibResult, std::string fileName = {});

private:
    std::string m_what;
};

// The file-system failure of the engine (what MFC called CFileException), with its cause code.
class CFileException : public std::exception {
public:
    enum Cause {
        none = 0, genericException = 1, fileNotFound = 2, badPath = 3, tooManyOpenFiles = 4,
        accessDenied = 5, invalidFile = 6, removeCurrentDir = 7, directoryFull = 8, badSeek = 9,
        hardIO = 10, sharingViolation = 11, lockViolation = 12, diskFull = 13, endOfFile = 14,
    };
    CFileException(int cause, int osError, std::string fileName);

    int m_cause;
    int m_lOsError;
    std::string m_strFileName;

    // The standard file-error text with the path put in.
    std::string GetErrorMessage() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    static int CauseFromErrno(int err);
    [[noreturn]] static void ThrowErrno(int err, const std::string& fileName);

private:
    std::string m_what;
};

// Message of any exception the engine may raise (CZipException, CFileException, std::exception).
std::string DescribeException(const std::exception& e);
