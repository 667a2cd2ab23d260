// CFavouritesDlgHost: each command makes a CFavouritesDlg (which loads the list) and lets it go (which stores it).
#include "FavouritesDlgHost.h"

void CFavouritesDlgHost::ShowFavourites(QWidget* parent)
{
    CFavouritesDlg dlg(m_openDocument, parent);
    dlg.exec();
}

void CFavouritesDlgHost::AddFavourite(const std::string& path)
{
    CFavouritesDlg dlg(m_openDocument);
    dlg.AddPath(path);
}

void CFavouritesDlgHost::OnArchiveFileMoved(const std::string& from, const std::string& to)
{
    CFavouritesDlg dlg(m_openDocument);
    dlg.FollowMovedFile(from, to);
}

void CFavouritesDlgHost::OnArchiveFileDeleted(const std::string& path)
{
    CFavouritesDlg dlg(m_openDocument);
    dlg.DropDeletedFile(path);
}
