// ErrorList: every error the engine and the runs report, once, with its code, kind, system error class and text.
#pragma once

#include <cstddef>
#include <span>

// Whether an error ends the whole run or only the entry (or item) it happened on.
enum class ErrorKind {
    run = 1,   // nothing after it can go better: the run stops with one message
    entry = 2, // this entry failed; the run goes on with the next one
};

// How a system error number (errno) goes with a code. The number is always the one the failing call set;
// a code raised where no call failed carries none.
enum class SysClass {
    none = 1,     // no system error belongs to the code; none is kept or shown
    appended = 2, // the failing call's errno, its text after the message in parentheses
    message = 3,  // the failing call's errno text is the message; the row's text when there is none
    isCode = 4,   // the code is itself a C-library error number; the row holds its classic text
    kept = 5,     // the errno is kept for callers but not shown: the text already says it
};

// The engine's and the runs' codes: X(name, code, kind, system error class, text).
// Texts in double quotes are used byte for byte, misspellings included.
#define KESTRUNE_ZIP_ERRORS(X)                                                                                      \
    /* The C-library error numbers (Linux values) the engine may carry as codes. Each is also the kind of */      \
    /* a file error with that errno: a full or read-only destination ends a run, a missing or unreadable */      \
    /* source fails its one item. */                                                                             \
    X(clibPerm, 1, entry, isCode, "Not super-user")                                                                \
    X(clibNoEnt, 2, entry, isCode, "No such file or directory")                                                    \
    X(clibIntr, 4, entry, isCode, "Interrupted system call")                                                       \
    X(clibIo, 5, run, isCode, "I/O error") /* the device failed; the next write will too */                        \
    X(clibNxio, 6, run, isCode, "No such device or address")                                                       \
    X(clibBadf, 9, run, isCode, "Bad file number") /* a handle of the engine itself is wrong */                   \
    X(clibNoMem, 12, run, isCode, "Not enough space")                                                              \
    X(clibAccess, 13, entry, isCode, "Permission denied")                                                          \
    X(clibFault, 14, run, isCode, "Bad address")                                                                   \
    X(clibExist, 17, entry, isCode, "File exists")                                                                 \
    X(clibXdev, 18, entry, isCode, "Cross-device link")                                                            \
    X(clibNoDev, 19, run, isCode, "No such device")                                                                \
    X(clibNotDir, 20, entry, isCode, "Not a directory")                                                            \
    X(clibIsDir, 21, entry, isCode, "Is a directory")                                                              \
    X(clibInval, 22, entry, isCode, "Invalid argument")                                                            \
    X(clibNFile, 23, run, isCode, "File table overflow")                                                           \
    X(clibMFile, 24, run, isCode, "Too many open files")                                                           \
    X(clibFBig, 27, entry, isCode, "File too large") /* this one file is over the file system's limit */           \
    X(clibNoSpc, 28, run, isCode, "No space left on device")                                                       \
    X(clibSPipe, 29, entry, isCode, "Illegal seek")                                                                \
    X(clibRoFs, 30, run, isCode, "Read-only file system")                                                          \
    /* One file's trouble (it grew while being added, an unknown zlib result on one entry's data). */               \
    X(generic, 100, entry, message, "Unknown error")                                                               \
    /* At open this ends everything anyway; during a run it is one entry's records (a missing local header, */   \
    /* data past the end), and the central directory still leads to the others. */                              \
    X(badZipFile, 101, entry, none, "Damaged or not a zip file")                                                   \
    X(badCrc, 102, entry, none, "Crc mismatched")                                                                  \
    /* Kept for the list, never raised: split archives are neither read nor written */                             \
    X(noCallback, 103, run, none, "No disk-spanning callback functor set")                                         \
    /* Kept for the list, never raised: no disk is ever asked for */                                               \
    X(aborted, 104, run, none, "Disk change aborted")                                                              \
    X(abortedAction, 105, run, none, "Action aborted") /* the user's cancel */                                    \
    X(abortedSafely, 106, run, none, "Action aborted safely")                                                      \
    /* Kept for the list, never raised: split archives are neither read nor written */                             \
    X(nonRemovable, 107, run, none, "The device selected for the disk spanning archive is non removable")          \
    /* Kept for the list, never raised: split archives are neither read nor written */                             \
    X(tooManyVolumes, 108, run, none, "Limit of the maximum volumes reached (999)")                                \
    X(tooLongFileName, 109, entry, none, "The filename of the file being added to the archive is too long")        \
    X(badPassword, 110, entry, none, "Incorrect password set for the file being decrypted")                        \
    X(dirWithSize, 111, entry, none, "During testing found the directory with the size greater than 0")            \
    X(internalError, 112, run, none, "Internal error") /* the engine's own state cannot be trusted */             \
    X(notRemoved, 113, entry, appended, "Error while removing a file")                                             \
    /* Kept for the list, never raised: a failed rename is a file error (CFileException) */                        \
    X(notRenamed, 114, run, appended, "Error while renaming a file")                                               \
    /* Kept for the list, never raised: every file is made for this system */                                      \
    X(platformNotSupported, 115, entry, none, "Cannot create the file for the specified platform")                 \
    X(cdirNotFound, 116, run, none,                                                                                \
      "The central directory was not found in the archive (or you were trying to open not the last disk of a "   \
      "multi-disk archive)")                                                                                       \
    X(unsupportedMethod, 117, entry, none, "The compression method of this entry is not supported")                \
    X(unsupportedEncryption, 118, entry, none, "The encryption method of this entry is not supported")             \
    X(unsafePath, 119, entry, none, "The entry would be written outside the destination folder")                   \
    X(archiveChanged, 120, run, none, "The archive file was changed or removed by another program")                \
    X(readOnlyArchive, 121, run, none, "The archive is open read-only")                                            \
    X(entryTooLarge, 122, entry, none, "The entry is too large to be read into memory")                            \
    /* zlib's results; each is about one entry's data unless said. */                                           \
    X(zlibEndOfStream, 500, entry, none, "Zlib Library error (end of stream)")                                     \
    X(zlibNeedDict, 501, entry, message, "Unknown error") /* no text of its own */                                \
    /* zlib's own I/O is never used, so no errno belongs to it here. */                                           \
    X(zlibErrno, 502, entry, message, "Unknown error")                                                             \
    X(zlibStream, 503, entry, none, "Zlib library error (stream error)")                                           \
    X(zlibData, 504, entry, none, "Zlib library error (data error)")                                               \
    /* zlib's memory error, and any decoder of one entry asking for more than it may have (an LZMA or PPMd */   \
    /* dictionary past the limit, a Zstandard window too large); the next entry may need far less. */            \
    X(notEnoughMemory, 505, entry, none, "Not enough memory")                                                      \
    X(zlibBuffer, 506, entry, none, "Zlib library error (buffer error)")                                           \
    X(zlibVersion, 507, run, none, "Zlib library error (version error)") /* the same for every entry */           \
    /* Data of a method other than deflate that does not decode; the detail names the method and its decoder. */ \
    X(methodData, 508, entry, none, "The compressed data is damaged")                                              \
    /* The runs' own failures of one entry or item. */                                                           \
    X(notAnItem, 600, entry, none, "Not a file, folder or link; not added")                                        \
    X(emptyPassword, 601, entry, none, "Empty password; the item was not added")                                   \
    X(passwordNotAscii, 602, entry, none, "The password holds characters outside ASCII; the item was not added")   \
    X(notAdded, 603, entry, none, "Not added")                                                                     \
    X(extractedBadData, 604, entry, none, "The extracted data failed its check")                                   \
    X(noSuchEntry, 605, entry, none, "No entry with this index")                                                   \
    X(dataLeftOver, 606, entry, none, "Compressed data left over after the end of the entry")                      \
    /* Said first when a full disk stopped a run. */                                                             \
    X(noEnoughSpace, 607, run, none, "No Enough space")                                                            \
    /* An output (a tool's, an extracted file) aimed at the archive being read, by any path to it. */          \
    X(outputIsInput, 608, entry, none, "The output is the archive being read; nothing was written")              \
    /* Entries of tar, cpio and the like that only the system should make. */                                   \
    X(specialNotCreated, 609, entry, none, "Device nodes, FIFOs and sockets are not created")

// The file-system failures (CFileException causes): X(name, cause, kind, system error class, text).
// "%1" stands for the file's path.
#define KESTRUNE_FILE_ERRORS(X)                                                                                     \
    X(genericException, 1, entry, appended, "An unknown error occurred while accessing %1.")                       \
    X(fileNotFound, 2, entry, kept, "%1 was not found.")                                                           \
    X(badPath, 3, entry, appended, "%1 contains an incorrect path.")                                               \
    X(tooManyOpenFiles, 4, run, appended, "Could not open %1 because there are too many open files.")              \
    /* An unreadable source is one item's trouble. */                                                             \
    X(accessDenied, 5, entry, kept, "Access to %1 was denied.")                                                    \
    X(invalidFile, 6, run, appended, "An incorrect file handle was associated with %1.")                           \
    X(removeCurrentDir, 7, entry, appended, "Could not remove %1 because it is the current directory.")            \
    X(directoryFull, 8, run, appended, "Could not create %1 because the directory is full.")                       \
    X(badSeek, 9, entry, appended, "Seek failed on %1")                                                            \
    X(hardIO, 10, run, appended, "A hardware I/O error was reported while accessing %1.")                          \
    X(sharingViolation, 11, entry, appended, "A sharing violation occurred while accessing %1.")                   \
    X(lockViolation, 12, entry, appended, "A locking violation occurred while accessing %1.")                      \
    X(diskFull, 13, run, kept, "Disk full while accessing %1.")                                                    \
    X(endOfFile, 14, entry, appended, "An attempt was made to access %1 past its end.")                           \
    /* Nothing on that file system can be written: said as such, not as a denied access. */                     \
    X(readOnlyFileSystem, 15, run, kept, "%1 cannot be written: the file system is read-only.")

// The details a message carries after its code's text, in parentheses, that more than one place raises or
// that callers tell apart: X(name, number, text). "%1" stands for the word that varies (a method's name, a
// number, a path), given where the detail is raised. A detail said once, in words of its own place, stays free
// text with no code.
#define KESTRUNE_ZIP_DETAILS(X)                                                                                     \
    /* Where an entry's data lies and what it holds. */                                                            \
    X(localHeaderMissing, 1, "the entry's local header is missing")                                                \
    X(dataPastArchiveEnd, 2, "the entry's data goes past the end of the archive")                                  \
    X(dataOverlapsEntry, 3, "the entry's data overlaps another entry")                                             \
    X(moreDataThanSize, 4, "the entry holds more data than its size says")                                         \
    X(sizesDisagree, 5, "the entry's sizes disagree")                                                              \
    X(sizeNotItsData, 6, "the entry's size does not match its data")                                               \
    /* Encryption. */                                                                                              \
    X(strongEncryption, 10, "strong encryption")                                                                   \
    X(aesFieldInvalid, 11, "AES without a valid AES field")                                                        \
    X(aesStrength, 12, "AES strength %1")                                                                          \
    X(aesHeaderMissing, 13, "the AES header is missing")                                                           \
    X(encryptionHeaderMissing, 14, "the encryption header is missing")                                             \
    X(aesAuthCodeMismatch, 15, "the AES authentication code does not match")                                       \
    X(aesKeyRefused, 16, "AES key refused")                                                                        \
    X(noRandomSalt, 17, "no random salt")                                                                          \
    /* Compression methods. A decoder over a library names it after the text, in parentheses. */                   \
    X(methodByName, 20, "%1")       /* a method the engine knows but does not decode */                            \
    X(methodByNumber, 21, "method %1") /* a method the engine does not know */                                     \
    X(dataEndsEarly, 22, "the %1 data ends too early")                                                             \
    X(dataDamaged, 23, "the %1 data is damaged")                                                                   \
    X(decoderMemory, 24, "%1")      /* with 505: the method whose decoder asked for too much */                    \
    X(notAStream, 25, "the data is not an %1 stream")                                                              \
    X(methodOptions, 26, "the %1 options are not supported")                                                       \
    X(methodHeaderMissing, 27, "the %1 header is missing")                                                         \
    /* The archive file and the files added to it. */                                                              \
    X(archiveBusy, 30, "the archive is being changed by another program")                                          \
    X(notRegularFile, 31, "it is not a regular file")                                                              \
    X(journalNotApplied, 32, "a journal beside it was not applied")                                                \
    X(fileSystemReadOnly, 33, "the file system is read-only")                                                      \
    X(fileGrew, 34, "the file grew while being added")                                                             \
    X(fileGrewPast4GiB, 35, "the file grew past 4 GiB while being added")                                          \
    X(offsetPast4GiB, 36, "an offset would pass 4 GiB and the archive has no ZIP64 field for it")                  \
    /* Where an entry would be extracted. */                                                                       \
    X(nameUnusable, 40, "the entry's name has no usable part")                                                     \
    X(nameHoldsNul, 41, "the name holds a NUL byte")                                                               \
    X(folderOnWayIsLink, 42, "a folder on the way is a symbolic link or a file")                                   \
    X(somethingInTheWay, 43, "a file or symbolic link of that name is in the way")                                 \
    X(linkTargetTooLong, 44, "the link target is too long")                                                        \
    X(linkPointsOutside, 45, "the symbolic link points outside the destination (%1)")                              \
    /* The engine's own state. */                                                                                  \
    X(noArchiveOpen, 50, "no archive is open")                                                                     \
    X(noEntry, 51, "no entry %1")

// One row of either list, for lookups and for walking the lists.
struct ErrorRow {
    int code;
    const char* name;
    ErrorKind kind;
    SysClass sys;
    const char* text;
};

// One row of the detail list.
struct DetailRow {
    int number;
    const char* name;
    const char* text;
};

namespace ErrorList {
std::span<const ErrorRow> ZipRows();
std::span<const DetailRow> DetailRows();
std::span<const ErrorRow> FileRows();
// The row of a code, or null when the list has none.
const ErrorRow* FindZip(int code);
const ErrorRow* FindFile(int cause);
} // namespace ErrorList
