// Operations bar: the groups and buttons, the click that becomes a command id, the favourites commands
// and the five actions passed on to the contents list.
#include "ViewFixture.h"

#include "BarOperation.h"
#include "CommandIds.h"
#include "FavouritesHost.h"
#include "KestruneView.h"

#include <QHelpEvent>
#include <QImage>
#include <QToolButton>

namespace {

struct RecordingFavourites : CFavouritesHost {
    int shown = 0;
    std::vector<std::string> added;
    void ShowFavourites(QWidget*) override { ++shown; }
    void AddFavourite(const std::string& path) override { added.push_back(path); }
};

} // namespace

class BarOperationTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<ScriptedSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    std::unique_ptr<CKestruneView> m_list;
    std::unique_ptr<CBarOperation> m_bar;
    RecordingHost m_host;
    RecordingFavourites m_favourites;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("bar.zip"));
        QVERIFY(MakeArchiveWithPython(m_path, QStringLiteral("import sys, zipfile\n"
                                                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                                             "    z.writestr('one.txt', b'1')\n"
                                                             "    z.writestr('two.txt', b'2')\n")));
    }
    void init()
    {
        m_seam = std::make_unique<ScriptedSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        m_list = std::make_unique<CKestruneView>(*m_doc);
        m_bar = std::make_unique<CBarOperation>(*m_doc);
        m_host = RecordingHost();
        m_favourites = RecordingFavourites();
        m_list->SetOperationsHost(&m_host);
        m_bar->SetFavouritesHost(&m_favourites);
    }
    void cleanup()
    {
        m_bar.reset();
        m_list.reset();
        m_doc.reset();
    }

    void groupsButtonsAndImages()
    {
        QCOMPARE(m_bar->count(), 3);
        QCOMPARE(m_bar->itemText(0), QStringLiteral("Folders"));
        QCOMPARE(m_bar->itemText(1), QStringLiteral("Files"));
        QCOMPARE(m_bar->itemText(2), QStringLiteral("Archive"));
        QCOMPARE(m_bar->currentIndex(), 2); // "Archive" open at start

        const QList<QList<QPair<QString, int>>> expected = {
            {{"Favorites", 5600}, {"Add to Favorites", 5601}, {"Add file/folder", 32777}},
            {{"Quick View", 32822}, {"Extract to", 32824}, {"Delete", 32823}, {"Properties", 32826},
             {"Test", 32780}, {"Create SFX", 32809}},
            {{"Move Archive", 32814}, {"Copy Archive", 32813}, {"Rename Archive", 32815},
             {"Delete Archive", 32816}},
        };
        for (int group = 0; group < 3; ++group) {
            QList<QPair<QString, int>> buttons;
            for (QToolButton* button : m_bar->Buttons(group)) {
                buttons << qMakePair(button->text(), button->property("commandId").toInt());
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
                QCOMPARE(button->iconSize(), QSize(32, 32));
                QVERIFY(button->toolTip().isEmpty());
            }
            QCOMPARE(buttons, expected[group]);
        }
        // No tool tip on hovering either.
        QToolButton* first = m_bar->Buttons(2).front();
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), first->mapToGlobal(QPoint(2, 2)));
        QVERIFY(m_bar->eventFilter(first, &help));
    }

    void stripImagesAreDrawn()
    {
        // Every image of the strip is drawn (some opaque pixels) at 1x and 2x, and they differ.
        QSet<QByteArray> seen;
        for (int i = 0; i < 12; ++i) {
            const QIcon icon = CBarOperation::StripImage(i);
            for (qreal scale : {1.0, 2.0}) {
                const QImage image = icon.pixmap(QSize(32, 32), scale).toImage();
                QCOMPARE(image.size(), QSize(32, 32) * scale);
                int opaque = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        opaque += qAlpha(image.pixel(x, y)) > 0;
                QVERIFY2(opaque > image.width() * image.height() / 10, qPrintable(QString::number(i)));
                if (scale == 1.0)
                    seen.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
            }
        }
        QCOMPARE(seen.size(), 12);
    }

    void aClickSendsTheCommandId()
    {
        QList<int> sent;
        connect(m_bar.get(), &CBarOperation::commandRequested, this, [&](int id) { sent << id; });
        for (int group = 0; group < 3; ++group)
            for (QToolButton* button : m_bar->Buttons(group))
                button->click();
        QCOMPARE(sent, QList<int>({5600, 5601, 32777, 32822, 32824, 32823, 32826, 32780, 32809, 32814, 32813, 32815,
                                   32816}));
    }

    void favouritesCommands()
    {
        QVERIFY(m_bar->OnCommand(ID_FAVORITES));
        QCOMPARE(m_favourites.shown, 1);

        // No archive open: nothing, no question.
        QVERIFY(m_bar->OnCommand(ID_ADD_TO_FAVORITES));
        QVERIFY(m_seam->messages.empty());

        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        m_seam->answers = {CUserSeam::answerCancel, CUserSeam::answerOk, CUserSeam::answerOk};
        for (int i = 0; i < 3; ++i)
            m_bar->OnCommand(ID_ADD_TO_FAVORITES);
        QCOMPARE(m_seam->messages.size(), size_t(3));
        QCOMPARE(m_seam->messages[0].text, std::string("Do you really want to add this archive to favourites list?"));
        QCOMPARE(m_seam->messages[0].buttons, int(CUserSeam::buttonsOkCancel));
        // Twice confirmed: the list holds the path twice.
        QCOMPARE(m_favourites.added, std::vector<std::string>(2, m_path.toStdString()));
    }

    void actionsArePassedToTheContentsList()
    {
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        m_doc->SetCurrentFolder(m_doc->Root());
        m_doc->UpdateAllViews(nullptr, hintShowFolder);
        m_list->SelectAll(true);

        // Delete from the bar deletes what the list has selected, after the list's own question.
        m_seam->answers = {CUserSeam::answerOk};
        QVERIFY(m_bar->OnCommand(ID_ACTION_DELETE));
        QCOMPARE(m_seam->Texts(), std::vector<std::string>({"Delete 2 items?"}));
        QCOMPARE(m_seam->messages[0].caption, std::string("Do you really want to Delete The  selected file/folers(s)?"));
        QCOMPARE(m_host.calls, std::vector<std::string>({"delete Deleting Files/folders ..."}));
        QCOMPARE(Sorted(m_host.lists.back()), std::vector<uint32_t>({0, 1}));

        m_host.calls.clear();
        m_list->SelectAll(true);
        for (int id : {ID_ACTION_EXTRACT, ID_ACTION_PROPERTIES, ID_ACTION_ADD})
            QVERIFY(m_bar->OnCommand(id));
        QCOMPARE(m_host.calls, std::vector<std::string>({"extract", "properties", "add"}));

        m_seam->messages.clear();
        QVERIFY(m_bar->OnCommand(ID_ACTION_QUICKVIEW));
        QCOMPARE(m_seam->Texts(), std::vector<std::string>({"Please select only one file"}));

        // The frame's own commands are left to the frame.
        for (int id : {ID_ACTION_TEST, ID_TOOLS_CREATESFX, ID_FILE_COPYARCHIVE, ID_FILE_MOVEARCHIVE,
                       ID_FILE_RENAMEARCHIVE, ID_FILE_DELETEARCHIVE})
            QVERIFY(!m_bar->OnCommand(id));
    }
};

static RegisterViewTest<BarOperationTest> registered;

#include "BarOperationTest.moc"
