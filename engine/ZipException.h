// Engine error values: CZipException with its cause codes and texts, and the file-system exception.
#pragma once

#include "ErrorList.h"

#include <exception>
#include <string>
#include <string_view>

// The codes of the detail list (ErrorList.h); none marks a detail in free words, or no detail.
enum class ZipDetail {
    none = 0,
#define KESTRUNE_DETAIL_CODE(name, number, text) name = number,
    KESTRUNE_ZIP_DETAILS(KESTRUNE_DETAIL_CODE)
#undef KESTRUNE_DETAIL_CODE
};

// The detail of one message: a row of the detail list with its word put in, or free words of one place.
struct ErrorDetail {
    ErrorDetail() = default;
    ErrorDetail(const char* words) : text(words ? words : "") {}
    ErrorDetail(std::string words) : text(std::move(words)) {}
    ErrorDetail(ZipDetail detail, std::string_view word = {});
    // The same with the library that decoded the data named after it, in parentheses.
    ErrorDetail(ZipDetail detail, std::string_view word, std::string_view library);

    ZipDetail code = ZipDetail::none;
    std::string text;
};

// Raised by the engine for ZIP-level failures. The code picks the message and the kind from the one
// error list (ErrorList.h), so a code and its text cannot drift apart.
class CZipException : public std::exception {
public:
    // The codes of the error list (ErrorList.h); none is not an error and has no row.
    enum Code {
        none = 0,
#define KESTRUNE_ZIP_CODE(name, code, kind, sys, text) name = code,
        KESTRUNE_ZIP_ERRORS(KESTRUNE_ZIP_CODE)
#undef KESTRUNE_ZIP_CODE
    };

    // sysError: the errno of the call that failed, for the codes whose class takes one; 0 when no call
    // failed. It is never taken from errno here: by the time an exception is made errno may be anyone's.
    explicit CZipException(int code, std::string fileName = {}, int sysError = 0, ErrorDetail detail = {});

    int m_iCause;
    std::string m_fileName; // the archive's or the entry's, as the message names it; may be empty
    int m_sysError;         // errno of the call that failed, 0 when none did
    std::string m_detail;   // extra words for our own codes (method name, path), may be empty
    ZipDetail m_detailCode; // the detail's row in the detail list; none for free words or no detail

    // The user-facing message for this exception.
    std::string GetErrorMessage() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    // Maps a zlib return code (Z_STREAM_END, Z_DATA_ERROR, ...) to the engine's code.
    static int ZlibErrorToCode(int zlibResult);
    // The text of the list for a code, with sysError's text where the code's class takes it.
    static std::string ErrorText(int code, int sysError = 0);
    // Whether the code ends a run or one entry; an unknown code ends the run.
    static ErrorKind Kind(int code);

    [[noreturn]] static void Throw(int code, std::string fileName = {}, int sysError = 0, ErrorDetail detail = {});
    [[noreturn]] static void ThrowZlib(int zlibResult, std::string fileName = {});

private:
    std::string m_what;
};

// The file-system failure of the engine (what MFC called CFileException), with its cause code.
class CFileException : public std::exception {
public:
    enum Cause {
        none = 0,
#define KESTRUNE_FILE_CAUSE(name, cause, kind, sys, text) name = cause,
        KESTRUNE_FILE_ERRORS(KESTRUNE_FILE_CAUSE)
#undef KESTRUNE_FILE_CAUSE
    };
    CFileException(int cause, int sysError, std::string fileName);

    int m_cause;
    int m_sysError;         // errno of the call that failed
    std::string m_fileName; // the path the call was given

    // The standard file-error text with the path put in.
    std::string GetErrorMessage() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    // The kind of this failure: the errno's own row when the list has it (a full or read-only file system
    // ends a run whatever cause it was raised with), else the cause's.
    ErrorKind Kind() const;

    static int CauseFromErrno(int err);
    [[noreturn]] static void ThrowErrno(int err, const std::string& fileName);

private:
    std::string m_what;
};

// Message of any exception the engine may raise (CZipException, CFileException, std::exception).
std::string DescribeException(const std::exception& e);
// Kind of any exception the engine may raise; one it does not know (out of memory and the like) ends the run.
ErrorKind ExceptionKind(const std::exception& e);
