#include "ArchiveScratch.h"

#include <QDir>
#include <QTemporaryDir>

CArchiveScratch::CArchiveScratch() = default;

CArchiveScratch::~CArchiveScratch()
{
    Detach();
}

void CArchiveScratch::Attach(CKestruneDoc& doc)
{
    Detach();
    m_doc = &doc;
    doc.AddView(this);
}

void CArchiveScratch::Detach()
{
    if (m_doc)
        m_doc->RemoveView(this);
    m_doc = nullptr;
}

QString CArchiveScratch::Root() const
{
    return m_dir ? m_dir->path() : QString();
}

QString CArchiveScratch::NewFolder(const CKestruneDoc& doc)
{
    if (m_dir && m_archive != doc.ArchivePath())
        Remove();
    if (!m_dir) {
        // QTemporaryDir makes the folder with mode 0700 under a name nobody can guess.
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestrune-XXXXXX"));
        if (!m_dir->isValid()) {
            m_dir.reset();
            return {};
        }
        m_archive = doc.ArchivePath();
        m_used = 0;
    }
    // Each use gets its own folder, so a second drag of the same rows never meets the first one's files.
    const QString name = QString::number(++m_used);
    if (!QDir(m_dir->path()).mkdir(name))
        return {};
    return QDir(m_dir->path()).filePath(name);
}

void CArchiveScratch::OnUpdate(CDocView*, int hint, const void*)
{
    // A reopen of the same archive (after an add or delete) keeps the copies; another archive or none ends them.
    if (hint == hintArchiveChanged && m_dir && m_doc && (!m_doc->Root() || m_doc->ArchivePath() != m_archive))
        Remove();
}

void CArchiveScratch::Remove()
{
    m_dir.reset(); // removes the folder with everything in it
    m_archive.clear();
    if (m_onRemoved)
        m_onRemoved();
}
