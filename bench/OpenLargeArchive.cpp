// Times what the window does to open an archive and show its root: the document opens the archive and
// builds its folder tree, the folder tree and the contents list refill, and the list paints its rows.
// Usage: kestrune_bench_open ARCHIVE   (prints seconds and the number of rows shown)
#include "KestruneDoc.h"
#include "KestruneView.h"
#include "TreeInfoBar.h"
#include "SilentSeam.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrune_bench_open ARCHIVE\n");
        return 2;
    }
    SilentSeam seam;
    CKestruneDoc doc(seam);
    CTreeInfoBar tree(doc);
    CKestruneView list(doc);
    list.resize(1000, 800);
    list.show();
    QApplication::processEvents();

    const auto start = std::chrono::steady_clock::now();
    if (!doc.OpenArchive(argv[1])) return 1;
    list.grab(); // paints the visible rows, making their cells
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f s to open and show the root (%u entries)\n", seconds, doc.Engine().GetEntryCount());
    return 0;
}
