// The open archive handled as a file: copy, move, rename and delete, with the document closed and reopened
// around the file work. The window asks for the target (save dialog, rename dialog, delete question) and
// shows the errors; these functions do the rest.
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
// Closes the archive, moves its file (replacing a file at destination), and on success opens it there.
// When it stays closed (the move or the reopen failed) the views are told no archive is open.
ArchiveFileOutcome MoveArchiveFile(CKestruneDoc& doc, const std::string& destination);
// When toName differs from the file name (byte for byte): closes the archive, renames its file within
// its folder and on success opens it under the new name. An unchanged name does nothing. When it stays
// closed the views are told no archive is open.
ArchiveFileOutcome RenameArchiveFile(CKestruneDoc& doc, const std::string& toName);
// Closes the archive and removes its file for good; the views are told no archive is open, also when the
// removal failed (the archive is closed either way). The document keeps the path.
ArchiveFileOutcome DeleteArchiveFileForGood(CKestruneDoc& doc);
