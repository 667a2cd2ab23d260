// CFileIcons: icons and type names of folders and of files chosen by the file name's extension alone.
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

class CFileIcons {
public:
    // One per process: the look-ups are cached, since a folder of many files repeats few extensions.
    static CFileIcons& Instance();

    QIcon FolderIcon();
    QString FolderType();
    // Never reads the file: the MIME database is asked by name only.
    QIcon FileIcon(const QString& fileName);
    QString FileType(const QString& fileName);

private:
    struct Kind {
        QIcon icon;
        QString type;
    };
    const Kind& KindOf(const QString& fileName);

    QHash<QString, Kind> m_byExtension;
    Kind m_folder;
    bool m_folderMade = false;
};
