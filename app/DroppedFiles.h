// What the window does with files dropped on it. With an archive open they are added into the folder they
// were dropped on, except one archive dropped with no key held (a .zip that reads as one, or a file of
// another format recognised by its content), which is opened instead. With none open each is opened in turn.
// A file that is not an archive never closes the archive shown: it is offered for adding, or refused with its
// name and the reason. An archive of another format takes nothing: the drop is refused, saying why.
#pragma once

#include "FileDrop.h"

#include <functional>
#include <string>

class CKestruneDoc;
class COperationsHost;
class QWidget;

class CDroppedFiles {
public:
    // open: opens an archive as File > Open does (recent list included); false when it did not open.
    CDroppedFiles(CKestruneDoc& doc, COperationsHost& host, std::function<bool(const QString&)> open);

    void Take(const CFileDrop& drop, QWidget* parent);

private:
    // Why nothing dropped can be added to the archive shown (another format, only read).
    std::string OnlyReadText() const;
    void OpenEach(const QStringList& paths);
    void Add(const QStringList& paths, const std::string& intoFolder, QWidget* parent);

    CKestruneDoc& m_doc;
    COperationsHost& m_host;
    std::function<bool(const QString&)> m_open;
};
