// CFavouritesHost: the favourites list as the operations bar reaches it (the dialog and its stored list).
#pragma once

#include <string>

class QWidget;

class CFavouritesHost {
public:
    virtual ~CFavouritesHost() = default;

    // Shows the favourites dialog modally; the list is stored when it closes.
    virtual void ShowFavourites(QWidget* parent) = 0;
    // Appends path to the stored list (also when the list holds it already).
    virtual void AddFavourite(const std::string& path) = 0;
};
