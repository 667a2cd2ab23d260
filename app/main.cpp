// kestrune: the desktop archive manager.
#include "ArchivePasswordDialog.h"
#include "ByteBuffer.h"
#include "CommandLineInfo.h"
#include "ContrastStyle.h"
#include "DesktopActions.h"
#include "KestruneApp.h"
#include "ProfileMove.h"
#include "OtherFormats.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[])
{
    // --help and --version print and end before the toolkit wants a display.
    if (const std::optional<std::string> info = CommandLineInfo(std::vector<std::string>(argv + 1, argv + argc))) {
        std::fputs(info->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    KeepFreedBuffersForReuse();
    UseOtherFormats();
    AskArchivePasswordsWithDialog();
    QApplication application(argc, argv);
    // Every window and the desktop's task list show the program's icon; on Wayland the desktop finds the
    // installed kestrune.desktop (and its icon) by this name.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/icons/frame-app128.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrune"));
    CKestruneApp::SetProfileNames();
    // Settings written under the old folder name come along once, before anything reads them.
    const ProfileMove move = MoveOldProfile();
    if (!move.error.isEmpty())
        qWarning("kestrune: settings: %s", qPrintable(move.error));
    // Check boxes and radio buttons that stay visible under a dark palette, in every window.
    CContrastStyle::Install();
    // A file manager's action runs alone, in its progress window.
    if (const std::optional<int> status = RunDesktopAction(QApplication::arguments().mid(1)))
        return *status;
    CKestruneApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    return application.exec();
}
