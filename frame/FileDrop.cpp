#include "FileDrop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

std::string JoinFolderPath(const std::vector<std::string>& names)
{
    std::string path;
    for (const std::string& name : names)
        path += (path.empty() ? "" : "/") + name;
    return path;
}

CFileDropFilter::CFileDropFilter(QWidget* watched, FolderAt folderAt, Dropped dropped)
    : QObject(watched), m_watched(watched), m_folderAt(std::move(folderAt)), m_dropped(std::move(dropped))
{
    watched->setAcceptDrops(true);
    watched->installEventFilter(this);
}

QStringList CFileDropFilter::OfferedPaths(const QObject* source, const QMimeData* data)
{
    QStringList paths;
    if (source || !data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

bool CFileDropFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_watched)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (OfferedPaths(drag->source(), drag->mimeData()).isEmpty()) {
            drag->ignore();
        } else {
            // A copy: the dropped files stay where they are.
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = OfferedPaths(drop->source(), drop->mimeData());
        if (paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        CFileDrop dropped{paths, m_folderAt(drop->position().toPoint()), drop->modifiers()};
        // The drag's own loop ends first: what the drop starts (questions, progress) runs after it.
        QMetaObject::invokeMethod(this, [this, dropped] { m_dropped(dropped); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return false;
    }
}
