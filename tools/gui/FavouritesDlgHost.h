// CFavouritesDlgHost: the operations bar's favourites commands over CFavouritesDlg and its stored list.
#pragma once

#include "ArchiveFileListener.h"
#include "FavouritesDlg.h"
#include "FavouritesHost.h"

// It also hears of the archive's file moving or going, so the stored list follows the file.
class CFavouritesDlgHost : public CFavouritesHost, public CArchiveFileListener {
public:
    explicit CFavouritesDlgHost(CFavouritesDlg::OpenDocument openDocument) : m_openDocument(std::move(openDocument)) {}

    // Favorites: the dialog, modally; the list is stored when it goes.
    void ShowFavourites(QWidget* parent) override;
    // Add to Favorites: the stored list loaded, the path appended, the list stored; nothing shown.
    void AddFavourite(const std::string& path) override;

    // The stored list loaded, the file's entries changed to its new path in place (or removed), stored.
    void OnArchiveFileMoved(const std::string& from, const std::string& to) override;
    void OnArchiveFileDeleted(const std::string& path) override;

private:
    CFavouritesDlg::OpenDocument m_openDocument;
};
