// Bringing the document up to date after a run that changed its archive on disk.
#pragma once

class CKestruneDoc;

// Closes and reopens the archive (after add, delete from the list, comments, ...): the folder tree is
// rebuilt and every view refreshed, and the folder shown stays (or its nearest ancestor still there).
// False when the archive could not be opened again.
bool ReopenArchive(CKestruneDoc& doc);

// After a delete from the folder tree: rebuilds the tree from the engine's entries and sends
// hintArchiveChanged, so the tree starts again from the root.
void RebuildFolderTree(CKestruneDoc& doc);
