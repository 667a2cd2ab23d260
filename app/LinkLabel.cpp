// CLinkLabel: colours, underline modes, the hover timer, opening the URL and reporting a failure.
#include "LinkLabel.h"

#include "GuiSeam.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

namespace {

// Shell-style result codes: above 32 is success; 31 says no handler is associated with the URL.
constexpr int kOpened = 33;
constexpr int kNoAssociation = 31;

} // namespace

std::function<int(const QString&)>& CLinkLabel::OpenHook()
{
    static std::function<int(const QString&)> hook;
    return hook;
}

CLinkLabel::CLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // reached with Tab, opened with Enter or Space
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button); // erased with the button face, text drawn transparently
    m_hoverTimer.setInterval(100);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CLinkLabel::HoverTick);
    ApplyFont();
}

void CLinkLabel::SetURL(const QString& url)
{
    m_url = url;
    if (text().isEmpty())
        setText(url);
    setToolTip(m_url);
    AdjustToText();
}

void CLinkLabel::SetUnderline(int mode)
{
    m_underline = mode;
    ApplyFont();
    AdjustToText();
}

void CLinkLabel::SetVisited(bool visited)
{
    m_visited = visited;
    update();
}

QColor CLinkLabel::TextColour() const
{
    if (m_mouseOver)
        return m_hoverColour;
    return m_visited ? m_visitedColour : m_linkColour;
}

void CLinkLabel::ApplyFont()
{
    QFont f = font();
    f.setUnderline(m_underline == underlineAlways || (m_underline == underlineHover && m_mouseOver));
    setFont(f);
}

void CLinkLabel::AdjustToText()
{
    // The control keeps its anchor: the edge its text is aligned to, or its centre.
    QFont normal = font();
    normal.setUnderline(false);
    const QSize text = QFontMetrics(normal).size(Qt::TextSingleLine, this->text());
    const QSize frame(width() - contentsRect().width(), height() - contentsRect().height());
    const QSize wanted = text + frame;
    QRect r = geometry();
    const Qt::Alignment a = alignment();
    int left = r.left();
    if (a & Qt::AlignHCenter)
        left = r.center().x() - wanted.width() / 2;
    else if (a & Qt::AlignRight)
        left = r.right() + 1 - wanted.width();
    int top = a & Qt::AlignVCenter ? r.center().y() - wanted.height() / 2 : r.top();
    setGeometry(left, top, wanted.width(), wanted.height());
}

void CLinkLabel::enterEvent(QEnterEvent* event)
{
    QLabel::enterEvent(event);
    m_lastPos = event->position().toPoint();
    m_mouseOver = true;
    ApplyFont();
    update();
    m_hoverTimer.start();
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    m_lastPos = event->position().toPoint();
    QLabel::mouseMoveEvent(event);
}

void CLinkLabel::leaveEvent(QEvent* event)
{
    // The next tick sees the pointer outside and ends the hover.
    m_lastPos = QPoint(-1, -1);
    QLabel::leaveEvent(event);
}

void CLinkLabel::HoverTick()
{
    if (rect().contains(m_lastPos))
        return;
    m_mouseOver = false;
    m_hoverTimer.stop();
    ApplyFont();
    update(rect().adjusted(0, 0, 0, 10));
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    Follow();
}

void CLinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Follow(); // taken here, so the dialog's default button is not pressed as well
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void CLinkLabel::Follow()
{
    m_mouseOver = false;
    ApplyFont();
    const int result = GotoURL(m_url);
    if (result > 32) {
        SetVisited(true);
        return;
    }
    QApplication::beep();
    CGuiSeam::ShowMessage(window(), ("Unable to open hyperlink:\n\n" + ErrorText(result)).toStdString(), {},
                          CUserSeam::buttonsOk, CUserSeam::iconExclamation);
}

void CLinkLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(TextColour());
    painter.drawText(contentsRect(), int(alignment()), text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

int CLinkLabel::GotoURL(const QString& url)
{
    if (OpenHook())
        return OpenHook()(url);
    if (url.isEmpty())
        return 2; // nothing to open: "The specified file was not found."
    // The desktop's handler (xdg-open and the like) stands for the shell and its ".htm" fallback alike.
    return CGuiSeam::OpenUrl(QUrl(url)) ? kOpened : kNoAssociation;
}

QString CLinkLabel::ErrorText(int code)
{
    switch (code) {
    case 0:
        return "The operating system is out\nof memory or resources.";
    case 2:
        return "The specified file was not found.";
    case 3:
        return "The specified path was not found.";
    case 5:
        return "The operating system denied\naccess to the specified file.";
    case 8:
        return "There was not enough memory to complete the operation.";
    case 11:
        return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
    case 26:
        return "A sharing violation occurred. ";
    case 27:
        return "The filename association is\nincomplete or invalid.";
    case 28:
        return "The DDE transaction could not\nbe completed because the request timed out.";
    case 29:
        return "The DDE transaction failed.";
    case 30:
        return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
    case 31:
        return "There is no application associated\nwith the given filename extension.";
    case 32:
        return "The specified dynamic-link library was not found.";
    default:
        return QString("Unknown Error (%1) occurred.").arg(code);
    }
}
