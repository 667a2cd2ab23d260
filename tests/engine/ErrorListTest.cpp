// The error list walked code by code, the quoted texts against their fixed wording, the kinds that decide
// whether a run goes on, and messages that never pick up an errno their failing call did not set.
#include "FileUtil.h"
#include "TempTree.h"
#include "ZipEngine.h"
#include "ZipException.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// The checks shared by both lists. The sets are local, so a code or name must be unique within its
// list, while the two lists may use the same number.
void ExpectRowsSound(std::span<const ErrorRow> rows, const char* list)
{
    std::set<int> codes;
    std::set<std::string> names;
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(std::string(list) + " " + row.name);
        // insert reports false in its second member when the value was already there, which is how
        // a duplicate is caught.
        EXPECT_TRUE(codes.insert(row.code).second) << "code " << row.code << " twice";
        EXPECT_TRUE(names.insert(row.name).second);
        EXPECT_NE(row.code, 0) << "0 means no error and has no row";
        // Must be an ASSERT: the next line builds a string from the pointer, which is undefined
        // for null. It leaves this helper only, so the calling test still goes on to its next
        // list.
        ASSERT_NE(row.text, nullptr);
        EXPECT_FALSE(std::string(row.text).empty());
        EXPECT_TRUE(row.kind == ErrorKind::run || row.kind == ErrorKind::entry);
        EXPECT_TRUE(row.sys == SysClass::none || row.sys == SysClass::appended || row.sys == SysClass::message ||
                    row.sys == SysClass::isCode || row.sys == SysClass::kept);
    }
}

} // namespace

TEST(ErrorList, EveryRowHasOneCodeATextAKindAndASystemClass)
{
    ExpectRowsSound(ErrorList::ZipRows(), "zip");
    ExpectRowsSound(ErrorList::FileRows(), "file");
    // Every row is what its code reads back: the lookups and the messages use the same rows.
    for (const ErrorRow& row : ErrorList::ZipRows()) {
        SCOPED_TRACE(row.name);
        // Addresses are compared, not contents: the lookup must return the very row of the list,
        // so a lookup that hands out a copy fails here.
        EXPECT_EQ(ErrorList::FindZip(row.code), &row);
        EXPECT_EQ(CZipException::Kind(row.code), row.kind);
        const std::string message = CZipException(row.code).GetErrorMessage();
        // The row's text need only be contained, because a message may add a system text to it.
        EXPECT_NE(message.find(row.text), std::string::npos) << message;
        // The kind is asked for twice, by code above and through the exception here, so that both
        // ways agree with the row.
        EXPECT_EQ(ExceptionKind(CZipException(row.code)), row.kind);
    }
    for (const ErrorRow& row : ErrorList::FileRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ErrorList::FindFile(row.code), &row);
        std::string expected = row.text;
        // Every file row needs a %1 for the path. Without one, find gives npos and replace throws
        // out_of_range, which fails the test. The errno of 0 below keeps a system text out of the
        // comparison.
        expected.replace(expected.find("%1"), 2, "/x/f");
        EXPECT_EQ(CFileException(row.code, 0, "/x/f").GetErrorMessage(), expected);
    }
}

// The detail list: one number and one name a row, and a detail raised by its code carries both the code and
// the row's text with its word put in, after the code's text in parentheses.
TEST(ErrorList, DetailsCarryTheirCodeAndTheirText)
{
    std::set<int> numbers;
    std::set<std::string> names;
    for (const DetailRow& row : ErrorList::DetailRows()) {
        SCOPED_TRACE(row.name);
        EXPECT_GT(row.number, 0);
        EXPECT_TRUE(numbers.insert(row.number).second);
        EXPECT_TRUE(names.insert(row.name).second);
        ASSERT_NE(row.text, nullptr);
        EXPECT_NE(std::string(row.text), "");
        // The number is cast to the enum and raised without a word to put in. The outer code is
        // always badZipFile, as only the detail matters here.
        const CZipException e(CZipException::badZipFile, "f", 0, static_cast<ZipDetail>(row.number));
        EXPECT_EQ(static_cast<int>(e.m_detailCode), row.number);
        std::string text = row.text;
        // With no word given the placeholder vanishes, so its two characters are cut from the
        // expected text. A row without %1 is compared as it stands.
        if (const auto at = text.find("%1"); at != std::string::npos) text.erase(at, 2);
        EXPECT_EQ(e.m_detail, text);
    }
    // A detail can be a bare code, a code with one or two words, free words, or nothing. Free
    // words show in the message but carry ZipDetail::none, and an empty detail adds no parentheses
    // at all.
    const struct {
        ErrorDetail detail;
        ZipDetail code;
        const char* message;
    } cases[] = {
        {ZipDetail::dataPastArchiveEnd, ZipDetail::dataPastArchiveEnd,
         "Damaged or not a zip file (the entry's data goes past the end of the archive)"},
        {{ZipDetail::methodByNumber, "7"}, ZipDetail::methodByNumber, "Damaged or not a zip file (method 7)"},
        {{ZipDetail::linkPointsOutside, "../x"}, ZipDetail::linkPointsOutside,
         "Damaged or not a zip file (the symbolic link points outside the destination (../x))"},
        {{ZipDetail::dataEndsEarly, "bzip2", "libbz2"}, ZipDetail::dataEndsEarly,
         "Damaged or not a zip file (the bzip2 data ends too early (libbz2))"},
        {{ZipDetail::decoderMemory, "PPMd", "16 MiB model"}, ZipDetail::decoderMemory,
         "Damaged or not a zip file (PPMd (16 MiB model))"},
        {"words of one place", ZipDetail::none, "Damaged or not a zip file (words of one place)"},
        {{}, ZipDetail::none, "Damaged or not a zip file"},
    };
    for (const auto& c : cases) {
        const CZipException e(CZipException::badZipFile, "f", 0, c.detail);
        // Parentheses may nest: for dataEndsEarly the word "bzip2" goes into the sentence,
        // "libbz2" follows in its own pair, and the whole stands in the pair after the code's
        // text.
        EXPECT_EQ(e.GetErrorMessage(), c.message);
        EXPECT_EQ(e.m_detailCode, c.code) << c.message;
    }
}

// The fixed wording, byte for byte (the misspellings and the capital L of 500 included), written out here
// rather than read from the list so that an edit of the list shows.
TEST(ErrorList, QuotedTextsStandAsWritten)
{
    // The codes are plain numbers too, so renumbering a constant shows here as well as changing a
    // text.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {1, "Not super-user"},
        {2, "No such file or directory"},
        {4, "Interrupted system call"},
        {5, "I/O error"},
        {6, "No such device or address"},
        {9, "Bad file number"},
        {12, "Not enough space"},
        {13, "Permission denied"},
        {14, "Bad address"},
        {17, "File exists"},
        {18, "Cross-device link"},
        {19, "No such device"},
        {20, "Not a directory"},
        {21, "Is a directory"},
        {22, "Invalid argument"},
        {23, "File table overflow"},
        {24, "Too many open files"},
        {27, "File too large"},
        {28, "No space left on device"},
        {29, "Illegal seek"},
        {30, "Read-only file system"},
        {100, "Unknown error"},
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
        {113, "Error while removing a file (Unknown error)"},
        {114, "Error while renaming a file (Unknown error)"},
        {115, "Cannot create the file for the specified platform"},
        {116, "The central directory was not found in the archive (or you were trying to open not the last disk "
              "of a multi-disk archive)"},
        {500, "Zlib Library error (end of stream)"},
        {501, "Unknown error"},
        {502, "Unknown error"},
        {503, "Zlib library error (stream error)"},
        {504, "Zlib library error (data error)"},
        {505, "Not enough memory"},
        {506, "Zlib library error (buffer error)"},
        {507, "Zlib library error (version error)"},
        {508, "The compressed data is damaged"},
        {607, "No Enough space"},
        {4242, "Unknown error"}, // a code of no row
    };
    // Only the code is given, so no system text can come in: 113 and 114 fill their parentheses
    // with "Unknown error", and 4242, which has no row, falls back to the same words.
    for (const auto& c : cases)
        EXPECT_EQ(CZipException(c.code).GetErrorMessage(), c.text) << c.code;
    // With an errno the system's text takes the place of "Unknown error" inside the parentheses.
    EXPECT_EQ(CZipException(113, "f", EBUSY).GetErrorMessage(), "Error while removing a file (Device or resource busy)");
    // For 502 and 100 the system's text is the entire message, without the "Unknown error" they
    // show when no errno is given.
    EXPECT_EQ(CZipException(502, "", EIO).GetErrorMessage(), "Input/output error");
    EXPECT_EQ(CZipException(100, "", EPIPE).GetErrorMessage(), "Broken pipe");
    EXPECT_EQ(CZipException(119, "a", 0, "the name holds a NUL byte").GetErrorMessage(),
              "The entry would be written outside the destination folder (the name holds a NUL byte)");
    // The file errors whose text already says the cause keep the errno without showing it.
    EXPECT_EQ(CFileException(CFileException::diskFull, ENOSPC, "/d/f").GetErrorMessage(), "Disk full while accessing /d/f.");
    EXPECT_EQ(CFileException(CFileException::accessDenied, EACCES, "/d/f").GetErrorMessage(), "Access to /d/f was denied.");
    // A read-only file system is said as such, not as a denied access.
    EXPECT_EQ(CFileException::CauseFromErrno(EROFS), CFileException::readOnlyFileSystem);
    // The cause found from the errno is fed straight into the exception, as a failed call would do
    // it, so mapping and wording are checked together.
    EXPECT_EQ(CFileException(CFileException::CauseFromErrno(EROFS), EROFS, "/d/f").GetErrorMessage(),
              "/d/f cannot be written: the file system is read-only.");
    // Both refusals map to the same cause, so the message does not depend on which of the two the
    // system reports.
    EXPECT_EQ(CFileException::CauseFromErrno(EACCES), CFileException::accessDenied);
    EXPECT_EQ(CFileException::CauseFromErrno(EPERM), CFileException::accessDenied);
    // Here the system's text is added after the sentence, unlike disk full and access denied
    // above, whose errno does not show.
    EXPECT_EQ(CFileException(CFileException::badPath, ENOTDIR, "/d/f").GetErrorMessage(),
              "/d/f contains an incorrect path. (Not a directory)");
}

// What a run does with an error: stop, or fail the one entry and go on.
TEST(ErrorList, KindsDecideWhetherARunGoesOn)
{
    // The cause alone does not decide. accessDenied with EROFS stops the run, since every further
    // file would meet the same file system, while accessDenied with EACCES fails one source and
    // the run goes on.
    const struct {
        const char* what;
        ErrorKind kind;
        // An exception_ptr lets one table hold file, zip and standard exceptions with their own
        // types intact; a std::exception stored by value would be sliced.
        std::exception_ptr error;
    } cases[] = {
        {"disk full", ErrorKind::run, std::make_exception_ptr(CFileException(CFileException::diskFull, ENOSPC, "d"))},
        {"quota", ErrorKind::run, std::make_exception_ptr(CFileException(CFileException::diskFull, EDQUOT, "d"))},
        {"read-only destination", ErrorKind::run,
         std::make_exception_ptr(CFileException(CFileException::accessDenied, EROFS, "d"))},
        {"read-only file system", ErrorKind::run,
         std::make_exception_ptr(CFileException(CFileException::readOnlyFileSystem, EROFS, "d"))},
        {"unreadable source", ErrorKind::entry,
         std::make_exception_ptr(CFileException(CFileException::accessDenied, EACCES, "s"))},
        {"vanished source", ErrorKind::entry,
         std::make_exception_ptr(CFileException(CFileException::fileNotFound, ENOENT, "s"))},
        {"device error", ErrorKind::run, std::make_exception_ptr(CFileException(CFileException::hardIO, EIO, "a"))},
        {"archive changed", ErrorKind::run, std::make_exception_ptr(CZipException(CZipException::archiveChanged))},
        {"archive read-only", ErrorKind::run, std::make_exception_ptr(CZipException(CZipException::readOnlyArchive))},
        {"no central directory", ErrorKind::run, std::make_exception_ptr(CZipException(CZipException::cdirNotFound))},
        {"cancel", ErrorKind::run, std::make_exception_ptr(CZipException(CZipException::abortedAction))},
        {"crc", ErrorKind::entry, std::make_exception_ptr(CZipException(CZipException::badCrc))},
        {"password", ErrorKind::entry, std::make_exception_ptr(CZipException(CZipException::badPassword))},
        {"unsafe path", ErrorKind::entry, std::make_exception_ptr(CZipException(CZipException::unsafePath))},
        {"method", ErrorKind::entry, std::make_exception_ptr(CZipException(CZipException::unsupportedMethod))},
        {"one entry's records", ErrorKind::entry, std::make_exception_ptr(CZipException(CZipException::badZipFile))},
        {"out of memory", ErrorKind::run, std::make_exception_ptr(std::bad_alloc())},
    };
    for (const auto& c : cases) {
        try {
            // Throwing it again gives the reference ExceptionKind takes, with the dynamic type
            // still there to tell the classes apart.
            std::rethrow_exception(c.error);
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionKind(e), c.kind) << c.what << ": " << DescribeException(e);
        }
    }
}

// An errno left over from an unrelated failed call must not become part of a later error's message.
TEST(ErrorList, NoStaleErrnoInMessages)
{
    TempDir dir;
    // Opening a missing file for reading fails and leaves ENOENT in errno. An ASSERT in a lambda
    // leaves only the lambda, not the test around it.
    const auto failUnrelated = [&] {
        ASSERT_LT(::open((dir / "no-such-file").c_str(), O_RDONLY), 0);
        ASSERT_EQ(errno, ENOENT);
    };
    const struct {
        const char* what;
        // A function rather than a ready exception, because the error must be made after errno has
        // been spoiled. Building it in the table would come too early.
        std::function<void()> raise;
        const char* expected;
    } cases[] = {
        {"zlib result", [] { CZipException::ThrowZlib(Z_NEED_DICT, "e"); }, "Unknown error"},
        {"zlib errno", [] { CZipException::ThrowZlib(Z_ERRNO, "e"); }, "Unknown error"},
        {"unknown zlib result", [] { CZipException::ThrowZlib(42, "e"); }, "Unknown error"},
        {"generic", [] { CZipException::Throw(CZipException::generic, "e"); }, "Unknown error"},
        {"rename", [] { CZipException::Throw(CZipException::notRenamed, "e"); }, "Error while renaming a file (Unknown error)"},
        // The failing unlink's own errno, whatever errno holds when the message is made.
        {"remove", [&] { RemoveFile(dir.Path(), true); }, "Error while removing a file (Is a directory)"},
    };
    for (const auto& c : cases) {
        // Done again for each case right before raising, since the case before it may have changed
        // errno.
        failUnrelated();
        try {
            c.raise();
            // ADD_FAILURE records the miss and lets the loop go on to the remaining cases, where
            // FAIL would end the test.
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const CZipException& e) {
            EXPECT_EQ(e.GetErrorMessage(), c.expected) << c.what;
            // Follows from the line above when that one passes; when it fails, this tells a leaked
            // ENOENT from some other wrong text.
            EXPECT_EQ(e.GetErrorMessage().find("No such file"), std::string::npos) << c.what;
        }
    }
}

// The same through the engine: a damaged entry read just after a failed call of the caller's own.
TEST(ErrorList, EngineErrorAfterAnUnrelatedFailure)
{
    TempDir dir;
    const std::string zip = dir / "a.zip";
    {
        // The block closes and destroys the writing engine before the file's bytes are read and
        // changed.
        CZipEngine engine;
        engine.Open(zip, CZipEngine::zipCreate);
        // A long run of one letter shrinks well, so the entry is stored deflated; the check of the
        // method below relies on that.
        WriteFile(dir / "f.txt", std::string(5000, 'a'));
        ASSERT_TRUE(engine.AddFile(dir / "f.txt", 9, false));
        engine.Close();
    }
    // Damage the deflate stream: the first byte becomes a reserved block type.
    std::string bytes = ReadFile(zip);
    // Reads a little-endian 16-bit field. The casts to uint8_t matter: where char is signed, a
    // byte of 0x80 or more would otherwise set the high bits of the result.
    const auto u16 = [&](size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
    // Offsets 26 and 28 hold the lengths of name and extra field. A 5-byte name without extra data
    // would put the stream at 35. This counts from byte 0, where the only entry's local header
    // starts.
    const size_t data = 30 + u16(26) + u16(28); // past the local header, its name and its extra field
    ASSERT_EQ(u16(8), 8) << "expected a deflated entry";
    // The bits are read from the lowest up: 1 marks the last block, then 11 is the block type
    // deflate reserves, so inflate refuses the stream at its first byte.
    bytes[data] = static_cast<char>(0x07);
    WriteFile(zip, bytes);

    CZipEngine engine;
    engine.Open(zip, CZipEngine::zipOpenReadOnly);
    // Placed after Open, whose own system calls could change errno, so that ENOENT is still there
    // when the entry is tested.
    ASSERT_LT(::open((dir / "no-such-file").c_str(), O_RDONLY), 0);
    try {
        engine.TestEntry(0);
        FAIL() << "the damaged entry tested good";
    } catch (const CZipException& e) {
        // The fault lies in the data and no system call failed, so the exception must carry no
        // errno.
        EXPECT_EQ(e.m_sysError, 0) << e.GetErrorMessage();
        EXPECT_EQ(e.GetErrorMessage().find("No such file"), std::string::npos) << e.GetErrorMessage();
        // Damage in one entry fails that entry alone; a run over the archive may go on.
        EXPECT_EQ(CZipException::Kind(e.m_iCause), ErrorKind::entry) << e.GetErrorMessage();
    }
}
