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

// An archive of another format than ZIP, known by its content whatever its name.
bool IsOtherFormat(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    std::string reason, format;
    return CKestruneDoc::ReadsAsArchive(path.toStdString(), reason, &format) && !format.empty();
}

} // namespace

std::string CDroppedFiles::OnlyReadText() const
{
    const std::string& path = m_doc.ArchivePath();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return "Nothing can be added to " + name + ": archives of the format " + m_doc.Engine().GetFormatName() +
           " are opened read-only; Kestrune writes ZIP archives only.";
}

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
    const bool oneWithNoKey = drop.paths.size() == 1 && drop.modifiers == Qt::NoModifier;
    if (oneWithNoKey && !LooksLikeZip(drop.paths.front()) && IsOtherFormat(drop.paths.front())) {
        m_open(drop.paths.front());
        return;
    }
    if (oneWithNoKey && LooksLikeZip(drop.paths.front())) {
        const QString& path = drop.paths.front();
        std::string reason;
        if (CKestruneDoc::ReadsAsArchive(path.toStdString(), reason)) {
            m_open(path);
            return;
        }
        // Named like an archive but not one: it may still be meant for the archive shown.
        const std::string question = "'" + QFileInfo(path).fileName().toStdString() +
                                     "' is not a ZIP archive: " + reason + "\n\nAdd it to the archive?";
        if (m_doc.CanChange() && m_doc.Seam().MessageBox(question, {}, CUserSeam::buttonsYesNo,
                                                         CUserSeam::iconQuestion) != CUserSeam::answerYes)
            return;
    }
    if (!m_doc.CanChange()) {
        m_doc.Seam().MessageBox(OnlyReadText(), {}, CUserSeam::buttonsOk, CUserSeam::iconStop);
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
