// The quick view as a preview: the view each kind of entry opens in, the switch, the hex rows' offsets and
// last row, and a large entry read on a worker with progress and Cancel.
#include "OpFixture.h"

#include "HexListCtrl.h"
#include "PreviewPane.h"
#include "QuickViewDialog.h"
#include "ZipEngine.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabBar>

namespace {

// Puts the environment's temporary folder somewhere of the test's own for as long as it lives.
struct OwnTempFolder {
    QTemporaryDir dir;
    QByteArray saved = qgetenv("TMPDIR");
    OwnTempFolder() { qputenv("TMPDIR", dir.path().toUtf8()); }
    ~OwnTempFolder()
    {
        if (saved.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", saved);
    }
    QStringList Left() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
};

// Clicks the switch's tab as the user would (a disabled tab takes no click).
void ClickTab(CQuickViewDialog& dlg, CContentKind::Kind kind)
{
    QTabBar* bar = dlg.Preview()->Switch();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(kind).center());
}

} // namespace

class QuickViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_archive;
    CZipEngine m_engine;

    uint32_t IndexOf(const std::string& name)
    {
        EntryInfo info;
        for (uint32_t i = 0; i < m_engine.GetEntryCount(); ++i)
            if (m_engine.GetEntryInfo(i, info) && info.fileName == name)
                return i;
        return UINT32_MAX;
    }

private slots:
    void initTestCase()
    {
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 255));
        picture.setPixel(2, 1, qRgb(255, 0, 0));
        const QString png = m_dir.filePath(QStringLiteral("dot.png"));
        QVERIFY(picture.save(png, "PNG"));
        m_archive = m_dir.filePath(QStringLiteral("view.zip"));
        QVERIFY(MakeArchiveWithPython(m_archive, QStringLiteral(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('docs/readme.txt', 'Grüße, world\nline two\n'.encode('utf-8'))
    z.write('%1', 'pics/dot.png')
    z.writestr('bin/data.bin', bytes(range(37)))
    z.writestr('latin.txt', b'caf\xe9 au lait')
    z.writestr('empty.txt', b'')
    z.writestr('big/blob.txt', b'0123456789abcde\n' * 20000)
)").arg(png)));
        m_engine.Open(m_archive.toStdString(), CZipEngine::zipOpenReadOnly);
    }

    void eachEntryOpensInTheViewThatSuitsItAndTheSwitchChangesIt()
    {
        const struct {
            const char* name;
            CContentKind::Kind chosen;
            const char* text; // what the text view shows; null: not compared
        } cases[] = {
            {"docs/readme.txt", CContentKind::text, "Grüße, world\nline two\n"},
            {"pics/dot.png", CContentKind::image, nullptr},
            {"bin/data.bin", CContentKind::hex, nullptr},
            {"latin.txt", CContentKind::hex, "caf\u00e9 au lait"}, // not UTF-8: read as Latin-1
            {"empty.txt", CContentKind::hex, ""},
        };
        for (const auto& c : cases) {
            CQuickViewDialog dlg;
            QVERIFY2(dlg.Load(m_engine, IndexOf(c.name)), c.name);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            CPreviewPane* pane = dlg.Preview();
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Dialog - ") + QString::fromUtf8(c.name));
            QCOMPARE(pane->Shown(), c.chosen);
            QCOMPARE(pane->Switch()->currentIndex(), int(c.chosen));
            const bool picture = c.chosen == CContentKind::image;
            QCOMPARE(pane->Switch()->isTabEnabled(CContentKind::image), picture);
            QCOMPARE(pane->Picture()->isVisible(), picture);
            QCOMPARE(pane->Text()->isVisible(), c.chosen == CContentKind::text);
            QCOMPARE(dlg.List()->isVisible(), c.chosen == CContentKind::hex);
            if (picture) {
                const QImage shown = pane->Picture()->pixmap().toImage();
                QCOMPARE(shown.size(), QSize(3, 2));
                QCOMPARE(QColor(shown.pixel(2, 1)), QColor(255, 0, 0));
                QCOMPARE(QColor(shown.pixel(0, 0)), QColor(0, 0, 255));
            }

            ClickTab(dlg, CContentKind::text);
            QCOMPARE(pane->Shown(), CContentKind::text);
            QVERIFY(pane->Text()->isVisible());
            if (c.text)
                QCOMPARE(pane->Text()->toPlainText(), QString::fromUtf8(c.text));
            ClickTab(dlg, CContentKind::image);
            QCOMPARE(pane->Shown(), picture ? CContentKind::image : CContentKind::text);
            ClickTab(dlg, CContentKind::hex);
            QCOMPARE(pane->Shown(), CContentKind::hex);
            QVERIFY(dlg.List()->isVisible());
            QCOMPARE(dlg.focusWidget(), static_cast<QWidget*>(dlg.List())); // the keys scroll the view shown
        }
    }

    void hexRowsStartWithTheirOffsetAndTheLastShowsOnlyItsBytes()
    {
        CQuickViewDialog dlg;
        QVERIFY(dlg.Load(m_engine, IndexOf("bin/data.bin"))); // bytes 00 to 24
        CHexListCtrl* hex = dlg.List();
        QCOMPARE(hex->RowCount(), size_t(3));
        QCOMPARE(hex->LineText(1),
                 std::string("00000010  10 11 12 13 14 15 16 17  18 19 1A 1B 1C 1D 1E 1F  ................"));
        QCOMPARE(hex->LineText(2), "00000020  20 21 22 23 24" + std::string(34 + 2, ' ') + " !\"#$");

        // Whole rows end without a blank one; below 4 GiB the offsets take 8 digits.
        std::vector<uint8_t> bytes(0x1010, 'z');
        hex->SetData(bytes.data(), bytes.size());
        QCOMPARE(hex->RowCount(), size_t(0x101));
        QCOMPARE(hex->OffsetCells(), 10);
        QCOMPARE(hex->LineText(0x100), std::string("00001000  7A 7A 7A 7A 7A 7A 7A 7A  7A 7A 7A 7A 7A 7A 7A 7A  ") +
                                           std::string(16, 'z'));
    }

    void aLargeEntryIsReadWithProgressAndCancelLeavesNothing()
    {
        const uint64_t savedMemory = CQuickViewDialog::MemoryLimit(), savedProgress = CQuickViewDialog::ProgressLimit();
        const struct {
            const char* name;
            uint64_t memoryLimit;
            bool cancel;
        } cases[] = {
            {"in memory, read through", savedMemory, false},
            {"in memory, cancelled", savedMemory, true},
            {"temporary copy, read through", 4, false},
            {"temporary copy, cancelled", 4, true},
        };
        const uint32_t big = IndexOf("big/blob.txt");
        for (const auto& c : cases) {
            OwnTempFolder temp;
            CQuickViewDialog::MemoryLimit() = c.memoryLimit;
            CQuickViewDialog::ProgressLimit() = 1000; // the entry's 320000 bytes go to the worker
            ScriptedSeam seam;
            bool progressShown = false;
            {
                CQuickViewDialog dlg;
                // Posted before the load begins, so it runs in the load's wait, before the worker's end notice.
                QMetaObject::invokeMethod(
                    qApp,
                    [&] {
                        progressShown = QApplication::activeModalWidget() == &dlg && dlg.Progress()->isVisible() &&
                                        dlg.CancelButton()->isVisible() && !dlg.Preview()->isEnabled();
                        if (c.cancel)
                            dlg.CancelButton()->click();
                    },
                    Qt::QueuedConnection);
                const bool shown = dlg.LoadAsking(m_engine, big, seam);
                CQuickViewDialog::MemoryLimit() = savedMemory;
                CQuickViewDialog::ProgressLimit() = savedProgress;
                QVERIFY2(progressShown, c.name);
                QCOMPARE(shown, !c.cancel);
                QVERIFY2(seam.messages.empty(), c.name);
                QVERIFY2(!dlg.Progress()->isVisible(), c.name);
                if (c.cancel) {
                    QVERIFY2(!dlg.isVisible(), c.name);
                    QCOMPARE(dlg.List()->RowCount(), size_t(0));
                    QVERIFY2(dlg.Note().isEmpty(), c.name);
                    QVERIFY2(temp.Left().isEmpty(), qPrintable(temp.Left().join(", ")));
                } else {
                    QCOMPARE(dlg.List()->RowCount(), size_t(20000));
                    QCOMPARE(dlg.List()->LineText(19999).substr(0, 10), std::string("0004E1F0  "));
                    QCOMPARE(dlg.Preview()->Shown(), CContentKind::text);
                    QCOMPARE(dlg.Note().isEmpty(), c.memoryLimit == savedMemory);
                    QCOMPARE(temp.Left().isEmpty(), c.memoryLimit == savedMemory);
                }
            }
            QVERIFY2(temp.Left().isEmpty(), c.name);
            // The engine is free again and its extract progress no longer goes to the gone worker.
            CQuickViewDialog after;
            QVERIFY(after.Load(m_engine, big));
            QCOMPARE(after.List()->RowCount(), size_t(20000));
        }
    }
};

static RegisterViewTest<QuickViewTest> registered;

#include "QuickViewTest.moc"
