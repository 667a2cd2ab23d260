// CArchiveFileListener: told when the open archive's file itself moves or goes, so the lists that name
// it (recent files, favourites) can follow it without the file commands knowing them.
#pragma once

#include <string>

class CArchiveFileListener {
public:
    virtual ~CArchiveFileListener() = default;

    // The file at from is now at to (a move or a rename that succeeded).
    virtual void OnArchiveFileMoved(const std::string& from, const std::string& to) = 0;
    // The file at path was deleted for good.
    virtual void OnArchiveFileDeleted(const std::string& path) = 0;
};
