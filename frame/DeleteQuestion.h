// The question a Delete asks before its run: the program's fixed question as the caption, and a sentence
// saying what goes (the selected names, and how many entries go with the folders among them).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CFolderNode;
class CKestruneDoc;

// One selected row or tree folder as the question names it.
struct CDeletedItem {
    std::string name;        // own name, no path
    bool isFolder = false;
    size_t entriesInside = 0; // a folder's entries below it, sub-folders' included; 0 for a file
};

// The caption every Delete question carries.
const std::string& DeleteQuestionCaption();

// "Delete 'a.txt'?", "Delete 'docs/' and the 53 entries in it?", "Delete 3 items and the 53 entries in them?".
// Empty when nothing is named.
std::string DeleteQuestionText(const std::vector<CDeletedItem>& items);
// The whole archive from the tree's root item: "Delete all 53 entries of 'a.zip'?".
std::string DeleteAllQuestionText(const std::string& archiveName, size_t entries);

// A folder of the document as the question names it, its entries counted from the folder tree.
CDeletedItem DeletedFolder(const CKestruneDoc& doc, const CFolderNode& folder);

// Asks the Delete question through the document's seam; true when answered OK.
bool ConfirmDelete(CKestruneDoc& doc, const std::string& text);
