// kestrune: the desktop archive manager.
#include "ByteBuffer.h"
#include "DesktopActions.h"
#include "KestruneApp.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    KeepFreedBuffersForReuse();
    QApplication application(argc, argv);
    // Every window and the desktop's task list show the program's icon; on Wayland the desktop finds the
    // installed kestrune.desktop (and its icon) by this name.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/icons/frame-app128.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrune"));
    // A file manager's action runs alone, in its progress window.
    CKestruneApp::SetProfileNames();
    if (const std::optional<int> status = RunDesktopAction(QApplication::arguments().mid(1)))
        return *status;
    CKestruneApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    return application.exec();
}
