// CEntryOpener: opens an archive's entry with a desktop application. The entry is extracted into a private
// temporary folder (only the user can enter it; removed when another archive's entry is opened or the
// program ends), opened with the desktop's default application or a chosen program, and watched: when the
// copy changes on disk, the user is asked whether the entry is to be updated, and the add run replaces it.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CKestruneDoc;
class QFileSystemWatcher;
class QTemporaryDir;
class QTimer;
class QWidget;

class CEntryOpener : public QObject {
    Q_OBJECT
public:
    CEntryOpener();
    ~CEntryOpener() override;

    // program: "" for the desktop's default application. False when nothing was opened (the reason was shown).
    bool Open(CKestruneDoc& doc, QWidget* parent, uint32_t index, const QString& program = {});
    // Called after an update changed the archive (the window reads it again).
    void SetAfterUpdate(std::function<void()> afterUpdate) { m_afterUpdate = std::move(afterUpdate); }

    // Where the opened copies live ("" before the first open); tests look there.
    QString Folder() const;
    // Tests answer instead of the desktop: (path, program) -> started.
    using Hook = std::function<bool(const QString& path, const QString& program)>;
    static Hook& TestHook();
    // Looks at the watched copies now instead of after the watcher's pause (tests).
    void CheckChangesNow();

private:
    void OnChanged(const QString& path);

    struct Opened {
        std::string entryName;
        QByteArray digest; // of the copy as extracted or last updated: a save without change asks nothing
    };
    CKestruneDoc* m_doc = nullptr;
    QWidget* m_parent = nullptr;
    std::string m_archive;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_pause;
    std::map<QString, Opened> m_opened; // by the copy's path
    std::function<void()> m_afterUpdate;
    bool m_asking = false;
};
