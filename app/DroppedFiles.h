// What the window does with files dropped on it. With an archive open they are added into the folder they
// were dropped on, except one .zip dropped with no key held, which is opened instead when it reads as an
// archive. With none open each is opened in turn. A file that is not an archive never closes the archive
// shown: it is offered for adding, or refused with its name and the reason.
#pragma once

#include "FileDrop.h"

#include <functional>

class CKestruneDoc;
class COperationsHost;
class QWidget;

class CDroppedFiles {
public:
    // open: opens an archive as File > Open does (recent list included); false when it did not open.
    CDroppedFiles(CKestruneDoc& doc, COperationsHost& host, std::function<bool(const QString&)> open);

    void Take(const CFileDrop& drop, QWidget* parent);

private:
    void OpenEach(const QStringList& paths);
    void Add(const QStringList& paths, const std::string& intoFolder, QWidget* parent);

    CKestruneDoc& m_doc;
    COperationsHost& m_host;
    std::function<bool(const QString&)> m_open;
};
