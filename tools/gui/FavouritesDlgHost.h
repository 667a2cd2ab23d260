// CFavouritesDlgHost: the operations bar's favourites commands over CFavouritesDlg and its stored list.
#pragma once

#include "FavouritesDlg.h"
#include "FavouritesHost.h"

class CFavouritesDlgHost : public CFavouritesHost {
public:
    explicit CFavouritesDlgHost(CFavouritesDlg::OpenDocument openDocument) : m_openDocument(std::move(openDocument)) {}

    // Favorites: the dialog, modally; the list is stored when it goes.
    void ShowFavourites(QWidget* parent) override;
    // Add to Favorites: the stored list loaded, the path appended, the list stored; nothing shown.
    void AddFavourite(const std::string& path) override;

private:
    CFavouritesDlg::OpenDocument m_openDocument;
};
