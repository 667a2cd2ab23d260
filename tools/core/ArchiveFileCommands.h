// The open archive handled as a file: copy, move, rename and delete; a move or rename reopens the document
// at the new path only once the file is there. The window asks for the target (save dialog, rename dialog,
// delete question) and shows the errors; these functions do the rest.
#pragma once

#include "ShellFileOp.h"

#include <string>
#include <vector>

class CKestruneDoc;

struct ArchiveFileOutcome {
    bool ran = false;                 // the file operation was started
    bool succeeded = false;           // ... and succeeded
    bool reopened = false;            // move/rename: the archive is open again at its new path
    std::vector<FileOpError> errors;  // what the file operation could not do, for the message box
};

// The archive's file name (the rename dialog's "From:" and the start of its "To:").
std::string ArchiveFileName(const CKestruneDoc& doc);

// Writes any pending central directory, then copies the archive file to destination; the archive stays
// open. A failed flush raises what the engine raised, before anything is copied.
ArchiveFileOutcome CopyArchiveFile(CKestruneDoc& doc, const std::string& destination);
// Writes any pending central directory, then moves the archive's file (replacing a file at destination;
// into it when destination is a folder) and on success opens it there. A failed move leaves the archive
// open as it was; a failed flush raises before anything moves. Listeners hear of the new path.
ArchiveFileOutcome MoveArchiveFile(CKestruneDoc& doc, const std::string& destination);
// When toName differs from the file name (byte for byte): renames the archive's file within its folder as a
// move does, never replacing another file. An unchanged name does nothing; a failure leaves it open.
ArchiveFileOutcome RenameArchiveFile(CKestruneDoc& doc, const std::string& toName);
// Closes the archive and removes its file for good; the views are told no archive is open, also when the
// removal failed (the archive is closed either way). The document keeps the path; listeners hear of a
// removal that succeeded.
ArchiveFileOutcome DeleteArchiveFileForGood(CKestruneDoc& doc);
