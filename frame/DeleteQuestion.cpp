// The Delete question's sentence, built from what the views have selected.
#include "DeleteQuestion.h"

#include "KestruneDoc.h"

namespace {

std::string Entries(size_t count)
{
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

std::string Quoted(const CDeletedItem& item)
{
    return "'" + item.name + (item.isFolder ? "/" : "") + "'";
}

} // namespace

const std::string& DeleteQuestionCaption()
{
    static const std::string caption = "Do you really want to Delete The  selected file/folers(s)?";
    return caption;
}

std::string DeleteQuestionText(const std::vector<CDeletedItem>& items)
{
    if (items.empty())
        return {};
    size_t inside = 0;
    for (const CDeletedItem& item : items)
        inside += item.entriesInside;
    const std::string what = items.size() == 1 ? Quoted(items.front()) : std::to_string(items.size()) + " items";
    if (inside == 0)
        return "Delete " + what + "?";
    return "Delete " + what + " and the " + Entries(inside) + (items.size() == 1 ? " in it?" : " in them?");
}

std::string DeleteAllQuestionText(const std::string& archiveName, size_t entries)
{
    return "Delete all " + Entries(entries) + " of '" + archiveName + "'?";
}

CDeletedItem DeletedFolder(const CKestruneDoc& doc, const CFolderNode& folder)
{
    std::vector<uint32_t> indexes;
    doc.CollectFolderIndexes(indexes, &folder);
    // The folder's own entry goes with it but is not one of the entries in it.
    const size_t own = folder.EntryIndex() != -1 ? 1 : 0;
    return CDeletedItem{folder.Name(), true, indexes.size() - own};
}

bool ConfirmDelete(CKestruneDoc& doc, const std::string& text)
{
    return doc.Seam().MessageBox(text, DeleteQuestionCaption(), CUserSeam::buttonsOkCancel) == CUserSeam::answerOk;
}
