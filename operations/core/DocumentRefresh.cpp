// Document refresh after runs that changed the archive.
#include "DocumentRefresh.h"

#include "KestruneDoc.h"

bool ReopenArchive(CKestruneDoc& doc)
{
    const std::vector<std::string> shown = doc.FolderPath(doc.CurrentFolder());
    doc.CloseArchive();
    // A copy: the path is the document's own member and OpenArchive stores it again.
    const std::string path = doc.ArchivePath();
    if (!doc.OpenArchive(path))
        return false;
    if (shown.empty())
        return true;
    // Down the same names again; the tree follows each step, the list shows where it ends.
    for (const std::string& name : shown) {
        CFolderNode* next = nullptr;
        for (const auto& child : doc.CurrentFolder()->Children())
            if (child->Name() == name)
                next = child.get();
        if (!next)
            break;
        doc.SetCurrentFolder(next);
        doc.UpdateAllViews(nullptr, hintFolderEntered, &name);
    }
    doc.UpdateAllViews(nullptr, hintShowFolder);
    return true;
}

void RebuildFolderTree(CKestruneDoc& doc)
{
    doc.BuildFolderTree();
    doc.UpdateAllViews(nullptr, hintArchiveChanged);
}
