// Times what the contents list does with a large folder: sorting by a column and back, filtering as a
// name is typed (the folder, then the whole archive), and switching to Large icons with the rows painted.
// Usage: kestrune_bench_list ARCHIVE   (the archive's root should hold the many rows)
#include "ContentsModel.h"
#include "KestruneDoc.h"
#include "KestruneView.h"
#include "SilentSeam.h"
#include "CommandIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QTreeView>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("KestruneBench")); // leaves the user's settings alone
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrune_bench_list ARCHIVE\n");
        return 2;
    }
    QSettings().clear();
    SilentSeam seam;
    CKestruneDoc doc(seam);
    CKestruneView list(doc);
    list.resize(1000, 800);
    list.show();
    if (!doc.OpenArchive(argv[1]))
        return 1;
    doc.SetCurrentFolder(doc.Root());
    doc.UpdateAllViews(nullptr, hintShowFolder);
    list.grab();
    const int rows = list.Model()->RowCount();

    QHeaderView* header = list.DetailsView()->header();
    const double byName = Seconds([&] { header->setSortIndicator(CContentsModel::colName, Qt::AscendingOrder); list.grab(); });
    const double bySize = Seconds([&] { header->setSortIndicator(CContentsModel::colSize, Qt::DescendingOrder); list.grab(); });
    const double reverse = Seconds([&] { header->setSortIndicator(CContentsModel::colSize, Qt::AscendingOrder); list.grab(); });
    std::printf("%d rows: sort by name %.3f s, by size %.3f s, reversed %.3f s\n", rows, byName, bySize, reverse);

    // A name typed key by key; the slowest key counts.
    list.ShowFilter();
    const QString typed = QStringLiteral("file12");
    double slowest = 0;
    for (int n = 1; n <= typed.size(); ++n)
        slowest = std::max(slowest, Seconds([&] { list.FilterField()->setText(typed.left(n)); list.grab(); }));
    const double whole = Seconds([&] { list.WholeArchiveBox()->setChecked(true); list.grab(); });
    double slowestWhole = 0;
    for (const QString& text : {QStringLiteral("file1"), QStringLiteral("file12"), QStringLiteral("file123")})
        slowestWhole = std::max(slowestWhole, Seconds([&] { list.FilterField()->setText(text); list.grab(); }));
    list.HideFilter();
    std::printf("filter: slowest key %.3f s; whole archive: first read %.3f s, slowest key after %.3f s\n", slowest,
                whole, slowestWhole);

    const double large = Seconds([&] { list.SetDisplayMode(ID_VIEW_LARGEICON); list.grab(); });
    std::printf("switch to Large icons %.3f s\n", large);
    QSettings().clear();
    return 0;
}
