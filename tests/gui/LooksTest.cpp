// Window texts fit their controls in whatever font is in use: the About box's lines and the hex view's
// character column, checked in a font larger than the classic dialog font.
#include "AboutDialog.h"
#include "HexListCtrl.h"
#include "QuickViewDialog.h"
#include "ViewFixture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

// Scales the application font by 1.6 before each test and puts the saved one back afterwards. Each
// test creates its window after that change, so the sizes it measures come from the larger font.
// Text widths taken from the font metrics are then compared with the widths the controls really
// have.
class LooksTest : public QObject {
    Q_OBJECT

private:
    QFont m_saved;

private slots:
    void init()
    {
        m_saved = QApplication::font();
        QFont large = m_saved;
        large.setPointSizeF(m_saved.pointSizeF() * 1.6);
        QApplication::setFont(large);
    }
    void cleanup() { QApplication::setFont(m_saved); }

    void aboutLinesAreNotCut()
    {
        CAboutDialog about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        for (QLabel* label : about.findChildren<QLabel*>()) {
            // A label that wraps may hold text wider than itself, so only single-line labels are
            // measured.
            if (label->text().isEmpty() || label->wordWrap())
                continue;
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(label->width() >= needed, qPrintable(label->text()));
            QVERIFY2(about.rect().contains(label->geometry()), qPrintable(label->text()));
        }
    }

    void hexCellsHoldTheirGlyphs()
    {
        CHexListCtrl hex;
        const qreal advance = QFontMetricsF(hex.font()).horizontalAdvance(QLatin1Char('0'));
        QVERIFY(hex.CellWidth() >= std::ceil(advance));
    }

    void quickViewShowsWholeLines()
    {
        CQuickViewDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* hex = dialog.findChild<CHexListCtrl*>();
        QVERIFY(hex);
        // The viewport leaves out the frame and a visible scroll bar, so this is the width really
        // left for a line of kLineCells cells.
        QVERIFY(hex->viewport()->width() >= CHexListCtrl::kLineCells * hex->CellWidth());
    }
};

static RegisterViewTest<LooksTest> registered;

#include "LooksTest.moc"
