// kestrune_screenshot: starts the desktop program on an archive and saves a picture of its main window.
// Usage: kestrune_screenshot ARCHIVE OUTPUT.png   (the profile is a throw-away folder, never the user's).
#include "KestruneApp.h"
#include "MainFrame.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kestrune_screenshot ARCHIVE OUTPUT.png\n");
        return 2;
    }
    QTemporaryDir profile;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profile.path());

    CKestruneApp app;
    if (!app.InitInstance({"-Embedding", args[1]}))
        return 1;
    CMainFrame* frame = app.MainFrame();
    frame->showNormal();
    frame->resize(960, 600);

    // Let the window lay itself out and paint before taking the picture.
    QDeadlineTimer settle(800);
    while (!settle.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    if (!frame->grab().save(args[2])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
