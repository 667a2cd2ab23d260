// Files dropped on the window from outside: what was dropped, where, and with which keys held. One event
// filter takes the drags for the frame, the contents list and the folder tree alike.
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QPoint;
class QWidget;

struct CFileDrop {
    QStringList paths;           // local files and folders, in the order they were dropped
    std::string intoFolder;      // the archive folder dropped on ("" the top)
    Qt::KeyboardModifiers modifiers;
};

// "a/b" for the folder names {"a", "b"}; "" for the top.
std::string JoinFolderPath(const std::vector<std::string>& names);

class CFileDropFilter : public QObject {
    Q_OBJECT
public:
    // folderAt: the archive folder under a point of the watched widget.
    using FolderAt = std::function<std::string(const QPoint&)>;
    using Dropped = std::function<void(const CFileDrop&)>;

    CFileDropFilter(QWidget* watched, FolderAt folderAt, Dropped dropped);

    // The local paths a drag offers; drags from this program's own windows offer none (dropping rows
    // back onto the window they came from does nothing).
    static QStringList OfferedPaths(const QObject* source, const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_watched;
    FolderAt m_folderAt;
    Dropped m_dropped;
};
