// Helpers of the main-window and start-up tests: a profile in a temporary folder, recorded message boxes
// and file dialogs, and archives made by Python's zipfile.
#pragma once

#include "GuiSeam.h"
#include "KestruneApp.h"
#include "SplashWindow.h"
#include "TemporaryProfile.h"
#include "ViewFixture.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <deque>
#include <string>
#include <vector>

// Answers the window's message boxes and file dialogs from a script and records what was asked.
struct RecordedUser {
    struct Box {
        std::string text, caption;
        int buttons, icon;
    };
    std::vector<Box> boxes;
    std::vector<std::string> dialogTitles, dialogFilters;
    std::deque<std::string> paths; // next file-dialog answers; empty = Cancel
    std::deque<int> answers;       // next message-box answers; empty = No for Yes/No, else OK
    std::vector<QUrl> opened;

    RecordedUser()
    {
        CGuiSeam::Hooks& hooks = CGuiSeam::TestHooks();
        hooks.messageBox = [this](const std::string& text, const std::string& caption, int buttons, int icon) {
            boxes.push_back({text, caption, buttons, icon});
            if (!answers.empty()) {
                const int answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return CUserSeam::ButtonSet(buttons) == CUserSeam::buttonsYesNo ? int(CUserSeam::answerNo)
                                                                             : int(CUserSeam::answerOk);
        };
        hooks.fileDialog = [this](const std::string& title, const std::string& filter) {
            dialogTitles.push_back(title);
            dialogFilters.push_back(filter);
            if (paths.empty())
                return std::string();
            std::string path = paths.front();
            paths.pop_front();
            return path;
        };
        hooks.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
    }
    ~RecordedUser() { CGuiSeam::TestHooks() = CGuiSeam::Hooks(); }
    RecordedUser(const RecordedUser&) = delete;
    RecordedUser& operator=(const RecordedUser&) = delete;
};

// A small archive with a folder, a sub-folder and files at the top.
inline bool MakeSampleArchive(const QString& path)
{
    return MakeArchiveWithPython(path, QStringLiteral("import sys, zipfile\n"
                                                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                      "    z.writestr('docs/readme.txt', b'hello')\n"
                                                      "    z.writestr('docs/deep/note.txt', b'note')\n"
                                                      "    z.writestr('one.txt', b'1')\n"
                                                      "    z.writestr('two.txt', b'22')\n"));
}

// A damaged archive: two entries, a.txt ("alpha") and b.txt ("beta"), whose end record states five.
inline bool MakeDamagedArchive(const QString& path)
{
    return MakeArchiveWithPython(path, QStringLiteral("import sys, zipfile\n"
                                                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                      "    z.writestr('a.txt', b'alpha')\n"
                                                      "    z.writestr('b.txt', b'beta')\n"
                                                      "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                                                      "e = b.rfind(b'PK\\x05\\x06')\n"
                                                      "b[e + 8] = b[e + 10] = 5\n"
                                                      "open(sys.argv[1], 'wb').write(b)\n"));
}

// Drops as a file manager makes them, onto a widget of the window; what they start runs after the drop.
inline void Drop(QWidget* target, const QStringList& paths, Qt::KeyboardModifiers modifiers = {},
                 QPoint at = QPoint(30, 30))
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QCoreApplication::processEvents();
}

// The archive's entry names, sorted.
inline QStringList EntryNames(const CKestruneDoc& doc)
{
    QStringList names;
    EntryInfo info;
    for (uint32_t i = 0; i < doc.Engine().GetEntryCount(); ++i)
        if (doc.Engine().GetEntryInfo(i, info))
            names << QString::fromStdString(info.fileName);
    names.sort();
    return names;
}
