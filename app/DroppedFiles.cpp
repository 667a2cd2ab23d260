#include "DroppedFiles.h"

#include "DocumentRefresh.h"
#include "KestruneDoc.h"
#include "OpenFailureText.h"
#include "OperationsHost.h"

#include <QFileInfo>

namespace {

bool LooksLikeZip(const QString& path)
{
    return QFileInfo(path).isFile() && path.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

} // namespace

CDroppedFiles::CDroppedFiles(CKestruneDoc& doc, COperationsHost& host, std::function<bool(const QString&)> open)
    : m_doc(doc), m_host(host), m_open(std::move(open))
{
}

void CDroppedFiles::Take(const CFileDrop& drop, QWidget* parent)
{
    if (drop.paths.isEmpty())
        return;
    if (!m_doc.Root()) {
        OpenEach(drop.paths);
        return;
    }
    if (drop.paths.size() == 1 && drop.modifiers == Qt::NoModifier && LooksLikeZip(drop.paths.front())) {
        const QString& path = drop.paths.front();
        std::string reason;
        if (CKestruneDoc::ReadsAsArchive(path.toStdString(), reason)) {
            m_open(path);
            return;
        }
        // Named like an archive but not one: it may still be meant for the archive shown.
        const std::string question = "'" + QFileInfo(path).fileName().toStdString() +
                                     "' is not a ZIP archive: " + reason + "\n\nAdd it to the archive?";
        if (m_doc.Seam().MessageBox(question, {}, CUserSeam::buttonsYesNo, CUserSeam::iconQuestion) !=
            CUserSeam::answerYes)
            return;
    }
    Add(drop.paths, drop.intoFolder, parent);
}

void CDroppedFiles::OpenEach(const QStringList& paths)
{
    for (const QString& path : paths) {
        std::string reason;
        // Read first: a failed open would close the archive an earlier path opened.
        if (!CKestruneDoc::ReadsAsArchive(path.toStdString(), reason)) {
            m_doc.Seam().MessageBox(OpenFailureText(path.toStdString(), reason), "FAILED", CUserSeam::buttonsOk,
                                    CUserSeam::iconStop);
            continue;
        }
        m_open(path); // opened in turn; with one document the last one stays open
    }
}

void CDroppedFiles::Add(const QStringList& paths, const std::string& intoFolder, QWidget* parent)
{
    std::vector<std::string> items;
    for (const QString& path : paths)
        items.push_back(QFileInfo(path).absoluteFilePath().toStdString());
    if (m_host.AddDropped(m_doc, parent, items, intoFolder))
        ReopenArchive(m_doc);
}
