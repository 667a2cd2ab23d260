// Document refresh after runs that changed the archive.
#include "DocumentRefresh.h"

#include "KestruneDoc.h"

bool ReopenArchive(CKestruneDoc& doc)
{
    doc.CloseArchive();
    // A copy: the path is the document's own member and OpenArchive stores it again.
    const std::string path = doc.ArchivePath();
    return doc.OpenArchive(path);
}

void RebuildFolderTree(CKestruneDoc& doc)
{
    doc.BuildFolderTree();
    doc.UpdateAllViews(nullptr, hintArchiveChanged);
}
