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
    // The file's icon with a lock over its lower right corner: the mark of an encrypted entry.
    QIcon EncryptedFileIcon(const QString& fileName);

private:
    struct Kind {
        QIcon icon;
        QString type;
        QIcon encryptedIcon; // made the first time an encrypted entry of the kind is shown
    };
    Kind& KindOf(const QString& fileName);

    QHash<QString, Kind> m_byExtension;
    Kind m_folder;
    bool m_folderMade = false;
};
