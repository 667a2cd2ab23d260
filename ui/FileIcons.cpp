// CFileIcons: MIME-database look-ups by extension with the icon theme and the program's own fallbacks.
#include "FileIcons.h"

#include "EmblemIcon.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

QIcon ThemeIcon(const QMimeType& mime, const char* fallback)
{
    QIcon icon = QIcon::fromTheme(mime.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mime.genericIconName());
    if (icon.isNull())
        icon = QIcon(QString::fromLatin1(fallback));
    return icon;
}

} // namespace

CFileIcons& CFileIcons::Instance()
{
    static CFileIcons icons;
    return icons;
}

QIcon CFileIcons::FolderIcon()
{
    FolderType();
    return m_folder.icon;
}

QString CFileIcons::FolderType()
{
    if (!m_folderMade) {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory"));
        m_folder.type = mime.isValid() ? mime.comment() : QStringLiteral("Folder");
        m_folder.icon = ThemeIcon(mime, ":/res/icons/list-folder.svg");
        m_folderMade = true;
    }
    return m_folder.type;
}

QIcon CFileIcons::FileIcon(const QString& fileName)
{
    return KindOf(fileName).icon;
}

QIcon CFileIcons::EncryptedFileIcon(const QString& fileName)
{
    Kind& kind = KindOf(fileName);
    if (kind.encryptedIcon.isNull())
        kind.encryptedIcon = EmblemIcon(kind.icon, QIcon(QStringLiteral(":/res/icons/list-lock.svg")));
    return kind.encryptedIcon;
}

QString CFileIcons::FileType(const QString& fileName)
{
    return KindOf(fileName).type;
}

CFileIcons::Kind& CFileIcons::KindOf(const QString& fileName)
{
    // Globs match the name's tail ("*.tar.gz") or a whole name ("Makefile"); the part from the first dot
    // (or the whole name) decides every such match, so it keys the cache.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'), 1);
    const QString key = dot < 0 ? fileName : fileName.mid(dot);
    auto it = m_byExtension.find(key);
    if (it != m_byExtension.end())
        return *it;

    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    Kind kind;
    if (mime.isDefault()) {
        // No type known for the extension: name it after the extension, as file managers do.
        const QString suffix = QFileInfo(fileName).suffix();
        kind.type = suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    } else {
        kind.type = mime.comment();
    }
    kind.icon = ThemeIcon(mime, ":/res/icons/list-file.svg");
    return *m_byExtension.insert(key, kind);
}
