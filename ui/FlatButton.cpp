// CFlatButton: painting, hover tracking and the hover colour.
#include "FlatButton.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

#include <algorithm>

// Draws a push button without the base class's painting, and builds an OK and Cancel row from such
// buttons. The enter and leave handlers set a hover flag and request a repaint; paintEvent
// combines that flag with the enabled and pressed states to choose face, frame, icon and text
// colour. sizeHint repeats paintEvent's text measure and icon size as its own numbers, so a change
// to one needs the same change in the other.
CFlatButton::CFlatButton(const QString& text, int id, QWidget* parent) : QPushButton(text, parent), m_id(id)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

void CFlatButton::SetIcons(const QIcon& normal, const QIcon& hover, IconSide side)
{
    m_normal = normal;
    // Without a hover icon the normal one stays, so the text does not shift when the pointer
    // enters.
    m_hoverIcon = hover.isNull() ? normal : hover;
    m_side = side;
    update();
}

QColor CFlatButton::HoverBackground(const QColor& face)
{
    // 30 lighter in each channel, each stopping at white on its own: a sum over the packed colour would
    // carry a light channel's overflow into the next and turn a light face near-black.
    const auto lighter = [](int channel) { return std::min(channel + 30, 255); };
    // For example, (200, 240, 100) becomes (230, 255, 130).
    return QColor(lighter(face.red()), lighter(face.green()), lighter(face.blue()));
}

QSize CFlatButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // Room for an icon is counted even when there is none. A text 40 wide gives 80: icon, gap of 6
    // and text take 62, leaving 9 on each side.
    return QSize(fm.size(Qt::TextShowMnemonic, text()).width() + 16 + 24, qMax(fm.height(), 16) + 12);
}

void CFlatButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void CFlatButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void CFlatButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor face = palette().color(QPalette::Button);
    // The flag can stay set while the button is disabled, so the enabled state is tested here too.
    const bool lit = m_hover && isEnabled();
    p.fillRect(rect(), lit ? HoverBackground(face) : face);
    // A press from the keyboard sets isDown without hover, and still gets the sunken frame.
    if (lit || isDown()) {
        // Flat until touched: the frame appears under the pointer, sunken while pressed.
        p.setPen(isDown() ? palette().color(QPalette::Dark) : palette().color(QPalette::Light));
        p.drawLine(rect().topLeft(), rect().topRight());
        p.drawLine(rect().topLeft(), rect().bottomLeft());
        p.setPen(isDown() ? palette().color(QPalette::Light) : palette().color(QPalette::Dark));
        p.drawLine(rect().bottomLeft(), rect().bottomRight());
        p.drawLine(rect().topRight(), rect().bottomRight());
    }

    const QIcon& icon = lit ? m_hoverIcon : m_normal;
    const int iconSize = 16;
    const QFontMetrics fm(font());
    // The "&" marker of the Alt+letter key is not drawn; the letter is underlined where the style says so.
    const int textWidth = fm.size(Qt::TextShowMnemonic, text()).width();
    const int gap = icon.isNull() ? 0 : 6;
    const int contentWidth = textWidth + (icon.isNull() ? 0 : iconSize + gap);
    // With a width of 100, an icon and a text 40 wide, the content is 62 and x is 19; the text
    // then starts at 41 after a left icon, or a right icon lands at 65.
    int x = (width() - contentWidth) / 2;
    const QRect inner = rect();
    auto drawIcon = [&](int at) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        icon.paint(&p, QRect(at, (height() - iconSize) / 2, iconSize, iconSize), Qt::AlignCenter, mode);
    };
    if (!icon.isNull() && m_side == iconLeft) {
        drawIcon(x);
        x += iconSize + gap;
    }
    p.setPen(!isEnabled() ? palette().color(QPalette::Disabled, QPalette::ButtonText)
             : lit       ? HoverText()
                         : palette().color(QPalette::ButtonText));
    QStyleOptionButton option;
    initStyleOption(&option);
    const int mnemonic =
        style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
    p.drawText(QRect(x, inner.top(), textWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft | mnemonic, text());
    x += textWidth + gap;
    if (!icon.isNull() && m_side == iconRight)
        drawIcon(x);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Set after initFrom, which fills in the whole widget's rectangle.
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

QIcon OpsIcon(int number)
{
    return QIcon(QStringLiteral(":/res/ops-dialogs/%1.svg").arg(number));
}

// The buttons are children of the dialog, but the returned row has no parent: the caller has to
// add it to a layout.
QHBoxLayout* OkCancelRow(QDialog* dialog)
{
    auto* ok = new CFlatButton(QStringLiteral("&OK"), 1, dialog);
    ok->SetIcons(OpsIcon(141), OpsIcon(141), CFlatButton::iconLeft);
    ok->setDefault(true);
    auto* cancel = new CFlatButton(QStringLiteral("&Cancel"), 2, dialog);
    cancel->SetIcons(OpsIcon(172), OpsIcon(172), CFlatButton::iconLeft);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}
