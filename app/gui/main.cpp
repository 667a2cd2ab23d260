// kestrune: the desktop archive manager.
#include "ByteBuffer.h"
#include "KestruneApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    KeepFreedBuffersForReuse();
    QApplication application(argc, argv);
    CKestruneApp app;
    if (!app.InitInstance(QApplication::arguments().mid(1)))
        return 1;
    return application.exec();
}
