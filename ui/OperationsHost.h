// COperationsHost: where the views hand over an archive operation once they have gathered its parameters.
// The wizards and the progress dialog implement it; the views only check, collect and refresh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFolderNode;
class CKestruneDoc;
class QWidget;

// One selected row of the contents list as Properties needs it: file rows by their entry index, folder
// rows by their name among the current folder's children (entryIndex is the folder's own entry or -1).
struct CSelectedRow {
    int entryIndex = -1;
    std::string name;
    bool isFolder = false;
};

class COperationsHost {
public:
    virtual ~COperationsHost() = default;

    // Extract wizard, then the progress dialog (kind "e") over indexes.
    virtual void RunExtract(CKestruneDoc& doc, QWidget* parent, const std::vector<uint32_t>& indexes) = 0;
    // The progress dialog (kind "d") with the given caption over indexes; the caller refreshes afterwards.
    virtual void RunDelete(CKestruneDoc& doc, QWidget* parent, const std::string& caption,
                           const std::vector<uint32_t>& indexes) = 0;
    // Add wizard, then the progress dialog (kind "a"). True when a run took place (the caller then reopens).
    virtual bool RunAdd(CKestruneDoc& doc, QWidget* parent) = 0;
    // Properties of the selected rows of the document's current folder.
    virtual void RunProperties(CKestruneDoc& doc, QWidget* parent, const std::vector<CSelectedRow>& rows) = 0;
    // Properties of one folder of the folder tree (the document's current folder).
    virtual void RunFolderProperties(CKestruneDoc& doc, QWidget* parent, CFolderNode* folder) = 0;
    // The hex view of one file entry.
    virtual void RunQuickView(CKestruneDoc& doc, QWidget* parent, uint32_t index) = 0;
    // Opens one file entry with the desktop's application for it, or with a program the user chooses.
    virtual void RunOpenEntry(CKestruneDoc& doc, QWidget* parent, uint32_t index, bool chooseProgram) = 0;
    // Rows dragged out of the list: indexes are every entry of them, rowPaths the rows' paths in the archive.
    // The entries are extracted into a new private folder with their full paths; returns the paths there
    // that stand for the rows ({} when nothing was extracted).
    virtual std::vector<std::string> ExtractForDrag(CKestruneDoc& doc, QWidget* parent,
                                                    const std::vector<uint32_t>& indexes,
                                                    const std::vector<std::string>& rowPaths) = 0;
    // Files and folders dropped on the window, added under intoFolder ("" the top) by the add run with its
    // progress dialog and replace question. True when a run took place (the caller then reopens).
    virtual bool AddDropped(CKestruneDoc& doc, QWidget* parent, const std::vector<std::string>& paths,
                            const std::string& intoFolder) = 0;
};
