// The open archive handled as a file: copy, move, rename and delete, with the document closed and reopened
// around the file work.
#include "ArchiveFileCommands.h"

#include "KestruneDoc.h"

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

// The archive stays closed after a failed move, rename or delete (or a failed reopen): the views still
// hold the folder tree that closing freed, so they are told to show no archive.
void TellViewsItIsClosed(CKestruneDoc& doc)
{
    doc.UpdateAllViews(nullptr, hintArchiveChanged);
}

// A copy: OpenArchive stores the path again into the member the reference would point at.
std::string PathOf(const CKestruneDoc& doc)
{
    return doc.ArchivePath();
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
    doc.CloseArchive();
    ArchiveFileOutcome outcome = RunOp(CShellFileOp::foMove, CShellFileOp::fofNoConfirmation, source, destination);
    if (outcome.succeeded)
        outcome.reopened = doc.OpenArchive(destination);
    if (!outcome.reopened)
        TellViewsItIsClosed(doc);
    return outcome;
}

ArchiveFileOutcome RenameArchiveFile(CKestruneDoc& doc, const std::string& toName)
{
    if (!doc.Root() || toName == ArchiveFileName(doc))
        return {};
    const std::string source = PathOf(doc);
    size_t slash = source.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash + 1);
    const std::string target = folder + toName;
    doc.CloseArchive();
    ArchiveFileOutcome outcome = RunOp(CShellFileOp::foRename, 0, source, target);
    if (outcome.succeeded)
        outcome.reopened = doc.OpenArchive(target);
    if (!outcome.reopened)
        TellViewsItIsClosed(doc);
    return outcome;
}

ArchiveFileOutcome DeleteArchiveFileForGood(CKestruneDoc& doc)
{
    if (!doc.Root())
        return {};
    const std::string source = PathOf(doc);
    doc.CloseArchive();
    ArchiveFileOutcome outcome = RunOp(CShellFileOp::foDelete, CShellFileOp::fofNoConfirmation, source, {});
    TellViewsItIsClosed(doc);
    return outcome;
}
