// The open archive handled as a file: copy, move, rename and delete; a move or rename closes and reopens
// the document only once the file is at its new place.
#include "ArchiveFileCommands.h"

#include "KestruneDoc.h"

#include <filesystem>

namespace {

ArchiveFileOutcome RunOp(int function, int flags, const std::string& source, const std::string& destination)
{
    CShellFileOp op;
    op.SetOperation(function, flags);
    op.AddSource(source);
    if (function != CShellFileOp::foDelete)
        op.AddDestination(destination);
    ArchiveFileOutcome outcome;
    int started = 0;
    outcome.succeeded = op.Run(&started);
    outcome.ran = started != 0;
    outcome.errors = op.Errors();
    return outcome;
}

// After a delete, or a reopen that failed, the archive stays closed: the views still hold the folder tree
// that closing freed, so they are told to show no archive.
void TellViewsItIsClosed(CKestruneDoc& doc)
{
    doc.UpdateAllViews(nullptr, hintArchiveChanged);
}

// A copy: OpenArchive stores the path again into the member the reference would point at.
std::string PathOf(const CKestruneDoc& doc)
{
    return doc.ArchivePath();
}

// Where a move puts the file: into an existing folder under its own name, else at destination itself.
std::string MoveTarget(const std::string& source, const std::string& destination)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(destination, ec))
        return destination;
    return (std::filesystem::path(destination) / std::filesystem::path(source).filename()).string();
}

// The file is moved while the archive stays open: an open file follows its name, so a failure leaves the
// document, its path and the views exactly as they were. Only a success closes and reopens at target.
ArchiveFileOutcome MoveOpenArchive(CKestruneDoc& doc, int function, int flags, const std::string& source,
                                   const std::string& target)
{
    // Nothing pending may be written after the file has gone; a failure here raises before it moves.
    doc.SaveModified();
    ArchiveFileOutcome outcome = RunOp(function, flags, source, target);
    if (!outcome.succeeded)
        return outcome;
    if (doc.PathName() == source)
        doc.SetPathName(target);
    outcome.reopened = doc.OpenArchive(target);
    if (!outcome.reopened)
        TellViewsItIsClosed(doc);
    doc.NotifyArchiveFileMoved(source, target);
    return outcome;
}

} // namespace

std::string ArchiveFileName(const CKestruneDoc& doc)
{
    const std::string& path = doc.ArchivePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

ArchiveFileOutcome CopyArchiveFile(CKestruneDoc& doc, const std::string& destination)
{
    if (!doc.Root())
        return {};
    // The copy must hold the central directory as it is now.
    doc.SaveModified();
    return RunOp(CShellFileOp::foCopy, 0, PathOf(doc), destination);
}

ArchiveFileOutcome MoveArchiveFile(CKestruneDoc& doc, const std::string& destination)
{
    if (!doc.Root())
        return {};
    const std::string source = PathOf(doc);
    return MoveOpenArchive(doc, CShellFileOp::foMove, CShellFileOp::fofNoConfirmation, source,
                           MoveTarget(source, destination));
}

ArchiveFileOutcome RenameArchiveFile(CKestruneDoc& doc, const std::string& toName)
{
    if (!doc.Root() || toName == ArchiveFileName(doc))
        return {};
    const std::string source = PathOf(doc);
    size_t slash = source.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
    return MoveOpenArchive(doc, CShellFileOp::foRename, 0, source, folder + toName);
}

ArchiveFileOutcome DeleteArchiveFileForGood(CKestruneDoc& doc)
{
    if (!doc.Root())
        return {};
    const std::string source = PathOf(doc);
    doc.CloseArchive();
    ArchiveFileOutcome outcome = RunOp(CShellFileOp::foDelete, CShellFileOp::fofNoConfirmation, source, {});
    TellViewsItIsClosed(doc);
    if (outcome.succeeded)
        doc.NotifyArchiveFileDeleted(source);
    return outcome;
}
