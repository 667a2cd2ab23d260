// CEntryOpener: opens an archive's entry with a desktop application. The entry is extracted into a folder
// of the archive's private scratch folder, opened with the desktop's default application or a chosen
// program, and watched: when the copy changes on disk, the user is asked whether the entry is to be
// updated, and the add run replaces it. The watch ends with the scratch folder.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CArchiveScratch;
class CKestruneDoc;
class QFileSystemWatcher;
class QTimer;
class QWidget;

class CEntryOpener : public QObject {
    Q_OBJECT
public:
    explicit CEntryOpener(CArchiveScratch& scratch);
    ~CEntryOpener() override;

    // program: "" for the desktop's default application. False when nothing was opened (the reason was shown).
    bool Open(CKestruneDoc& doc, QWidget* parent, uint32_t index, const QString& program = {});

    // Tests answer instead of the desktop: (path, program) -> started.
    using Hook = std::function<bool(const QString& path, const QString& program)>;
    static Hook& TestHook();
    // Looks at the watched copies now instead of after the watcher's pause (tests).
    void CheckChangesNow();

private:
    void OnChanged(const QString& path);
    void Forget();

    struct Opened {
        std::string entryName;
        QString folder; // what the copy's path is relative to in the archive
        QByteArray digest; // of the copy as extracted or last updated: a save without change asks nothing
    };
    CKestruneDoc* m_doc = nullptr;
    QWidget* m_parent = nullptr;
    CArchiveScratch& m_scratch;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_pause;
    std::map<QString, Opened> m_opened; // by the copy's path
    bool m_asking = false;
};
