// Runs every registered window-part test class in one application (offscreen platform).
#include "TemporaryProfile.h"
#include "ViewFixture.h"
#include "ArchivePasswordDialog.h"
#include "OtherFormats.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kestrune);
    UseOtherFormats();
    AskArchivePasswordsWithDialog();
    // Classes that set up no profile of their own still write none of the user's settings, and ctest's
    // parallel processes never read each other's.
    const QTemporaryDir profile;
    UseTemporaryProfile(profile);
    // --classes prints the registered classes' names, one a line (ctest registers each class's functions).
    const bool listClasses = argc == 2 && std::strcmp(argv[1], "--classes") == 0;
    // KESTRUNE_GUI_TEST=ClassName runs that class alone (its functions can then be named as usual).
    const QByteArray only = qgetenv("KESTRUNE_GUI_TEST");
    int failed = 0;
    bool ranOnly = false;
    for (const ViewTestFactory& make : ViewTestFactories()) {
        std::unique_ptr<QObject> test = make();
        if (listClasses) {
            std::printf("%s\n", test->metaObject()->className());
            continue;
        }
        if (!only.isEmpty() && only != test->metaObject()->className())
            continue;
        ranOnly = true;
        failed += QTest::qExec(test.get(), argc, argv);
    }
    // A class that is no longer there (a stale ctest entry) fails rather than passing with nothing run.
    if (!listClasses && !only.isEmpty() && !ranOnly) {
        std::fprintf(stderr, "no test class %s\n", only.constData());
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
