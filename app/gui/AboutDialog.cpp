// CAboutDialog: laid out in dialog units of the classic 8-point dialog font, with a flat OK button.
#include "AboutDialog.h"

#include "LinkLabel.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

#ifndef KESTRUNE_CONTACT_EMAIL
#define KESTRUNE_CONTACT_EMAIL "kestrune@localhost"
#endif

namespace {

// Dialog units to pixels for an 8-point dialog font (4 horizontal and 8 vertical units per average character).
QRect Units(int x, int y, int w, int h)
{
    auto px = [](int u) { return u * 3 / 2; };
    auto py = [](int u) { return u * 13 / 8; };
    return QRect(px(x), py(y), px(w), py(h));
}

QLabel* Static(QWidget* parent, const QString& text, QRect where)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(where);
    label->setWordWrap(where.height() > 20);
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
    setFixedSize(Units(0, 0, 237, 167).size());

    auto* icon = new QLabel(this);
    icon->setGeometry(Units(11, 17, 21, 20));
    icon->setPixmap(QIcon(":/res/icons/frame-app128.svg").pixmap(32, 32));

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

    m_ok = new QPushButton(QIcon(":/res/icons/frame-close172.svg"), "OK", this);
    m_ok->setGeometry(Units(84, 143, 84, 17));
    m_ok->setDefault(true);
    m_ok->setFlat(true);
    const QColor face = palette().color(QPalette::Button);
    m_ok->setStyleSheet(QString("QPushButton { border: 1px solid palette(mid); padding: 2px; }"
                                "QPushButton:hover, QPushButton:pressed { background: %1; color: rgb(0,128,0); }")
                            .arg(HoverFace(face).name()));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}
