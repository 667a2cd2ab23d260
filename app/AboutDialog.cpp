// CAboutDialog: laid out in dialog units of the classic 8-point dialog font, with a flat OK button.
#include "AboutDialog.h"

#include "LinkLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

#ifndef KESTRUNE_CONTACT_EMAIL
#define KESTRUNE_CONTACT_EMAIL "kestrune@localhost"
#endif

namespace {

// Dialog units to pixels, from the dialog font's own metrics as the classic dialogs measured them: a
// horizontal unit is a quarter of the average width of the letters, a vertical unit an eighth of the line
// height. A fixed ratio would clip the texts in any font wider than the classic 8-point one.
class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        m_baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
        m_baseY = metrics.height();
    }
    int X(int units) const { return units * m_baseX / 4; }
    int Y(int units) const { return units * m_baseY / 8; }
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }

private:
    int m_baseX = 6;
    int m_baseY = 13;
};

// A one-line static is widened to its text where the font needs more room than the units give, kept
// within the dialog's width (moved left if it must be).
QLabel* Static(QWidget* parent, const QString& text, QRect where)
{
    auto* label = new QLabel(text, parent);
    const bool wraps = where.height() > 2 * label->fontMetrics().height() - 4;
    label->setWordWrap(wraps);
    if (!wraps) {
        const int needed = label->fontMetrics().horizontalAdvance(text) + 2;
        where.setHeight(std::max(where.height(), label->fontMetrics().height()));
        if (needed > where.width()) {
            where.setWidth(needed);
            const int overflow = where.right() - (parent->width() - 8);
            if (overflow > 0)
                where.moveLeft(std::max(8, where.left() - overflow));
        }
    }
    label->setGeometry(where);
    return label;
}

// The hover face of the flat buttons: 30 added to each colour byte of the button face (kept within the byte).
QColor HoverFace(const QColor& face)
{
    return QColor(std::min(face.red() + 30, 255), std::min(face.green() + 30, 255), std::min(face.blue() + 30, 255));
}

} // namespace

QString CAboutDialog::ContactAddress()
{
    return QStringLiteral(KESTRUNE_CONTACT_EMAIL);
}

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About Kestrune");
    const CDialogUnits units(font());
    auto Units = [&units](int x, int y, int w, int h) { return units.Rect(x, y, w, h); };
    setFixedSize(Units(0, 0, 237, 167).size());

    auto* icon = new QLabel(this);
    icon->setGeometry(Units(11, 17, 21, 20));
    icon->setPixmap(QIcon(":/res/icons/frame-app128.svg").pixmap(32, 32, QIcon::Normal));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Static(this, "Kestrune Version 1.0", Units(45, 15, 119, 8));
    Static(this, "Written by the Kestrune developers", Units(47, 37, 145, 8));
    Static(this, "A ZIP archive manager for the Linux desktop, built with Qt and zlib.", Units(13, 50, 211, 18));
    Static(this, "Any  suggestions or bug fix please send me at", Units(48, 71, 144, 8));

    m_link = new CLinkLabel(ContactAddress(), this);
    m_link->setObjectName("link1065");
    m_link->setGeometry(Units(73, 87, 92, 8));
    m_link->SetURL("mailto:" + ContactAddress());
    m_link->SetUnderline(CLinkLabel::underlineAlways);

    Static(this, "(c) 2025-2026 The Kestrune developers", Units(55, 126, 119, 8));

    m_ok = new QPushButton(QIcon(":/res/icons/frame-close172.svg"), "&OK", this);
    m_ok->setGeometry(Units(84, 143, 84, 17));
    m_ok->setDefault(true);
    m_ok->setFlat(true);
    const QColor face = palette().color(QPalette::Button);
    m_ok->setStyleSheet(QString("QPushButton { border: 1px solid palette(mid); padding: 2px; }"
                                "QPushButton:hover, QPushButton:pressed { background: %1; color: rgb(0,128,0); }")
                            .arg(HoverFace(face).name()));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    m_ok->setFocus(); // Enter or Space closes at once; Tab reaches the link
}
