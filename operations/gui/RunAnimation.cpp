// CRunAnimation: three small clips drawn with QPainter, one per kind of run.
#include "RunAnimation.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// One clip: the run kind that selects it, its length in frames and its width in pixels.
struct Clip {
    char kind;
    int frames;
    int width;
};
// Sizes and lengths of the clips: test 31 frames, extract, add and convert 20, delete 24 (wider); all 60 pixels
// high.
constexpr Clip kClips[] = {{'t', 31, 272}, {'e', 20, 272}, {'d', 24, 304}, {'a', 20, 272}, {'c', 20, 272}};

// The tab is drawn first and the body over it, starting at 18% of the height while the tab reaches
// 30%, so the tab's lower edge is covered.
void DrawFolder(QPainter& p, QRectF r, const QColor& colour)
{
    QPainterPath tab;
    tab.addRoundedRect(QRectF(r.left(), r.top(), r.width() * 0.45, r.height() * 0.3), 2, 2);
    p.setPen(QPen(colour.darker(160), 1.5));
    p.setBrush(colour.darker(115));
    p.drawPath(tab);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.18, r.width(), r.height() * 0.82), 3, 3);
}

// The band follows the centre of r, but the three white marks sit at fixed offsets, the last
// ending 29 pixels below the top, so r must be taller than that.
void DrawArchive(QPainter& p, QRectF r)
{
    p.setPen(QPen(QColor(0x8a, 0x6d, 0x1a), 1.5));
    p.setBrush(QColor(0xf4, 0xc5, 0x42));
    p.drawRoundedRect(r, 3, 3);
    p.setBrush(QColor(0x8a, 0x6d, 0x1a));
    p.drawRect(QRectF(r.center().x() - 3, r.top(), 6, r.height()));
    p.setBrush(Qt::white);
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(r.center().x() - 4, r.top() + 5 + i * 10, 8, 4));
}

// The lid sticks out 3 pixels on each side, beyond r itself; the body narrows by 4 pixels on each
// side towards the bottom, with ribs at its quarters.
void DrawBin(QPainter& p, QRectF r)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(170, 170, 180));
    p.drawRect(QRectF(r.left() - 3, r.top(), r.width() + 6, 5));
    QPolygonF body;
    body << QPointF(r.left(), r.top() + 6) << QPointF(r.right(), r.top() + 6)
         << QPointF(r.right() - 4, r.bottom()) << QPointF(r.left() + 4, r.bottom());
    p.drawPolygon(body);
    for (int i = 1; i < 4; ++i) {
        const qreal x = r.left() + r.width() * i / 4.0;
        p.drawLine(QPointF(x, r.top() + 10), QPointF(x, r.bottom() - 4));
    }
}

} // namespace

CRunAnimation::CRunAnimation(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer.setInterval(100); // 10 frames a second
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Wraps to frame 0 after the last one; the test avoids a modulo by zero while no clip is
        // open.
        m_frame = m_frames > 0 ? (m_frame + 1) % m_frames : 0;
        update();
    });
}

// Selects the clip and rewinds it, but does not start the timer. An unknown kind leaves the
// current clip, size and frame untouched.
bool CRunAnimation::Open(char kind)
{
    for (const Clip& clip : kClips) {
        if (clip.kind != kind)
            continue;
        m_kind = kind;
        m_frames = clip.frames;
        m_frame = 0;
        m_size = QSize(clip.width, 60);
        setFixedSize(m_size);
        update();
        return true;
    }
    return false;
}

// Does nothing until Open has picked a clip. Stop keeps the frame, so playing again goes on from
// there.
void CRunAnimation::Play()
{
    if (m_frames > 0)
        m_timer.start();
}

void CRunAnimation::Stop()
{
    m_timer.stop();
}

// A page of 16 by 20 units with its top right corner cut off, and text lines at 8, 12 and 16 units
// from the top; at is its top left corner.
void CRunAnimation::DrawDocument(QPainter& p, QPointF at, qreal scale) const
{
    const QRectF r(at.x(), at.y(), 16 * scale, 20 * scale);
    p.setPen(QPen(QColor(70, 70, 90), 1));
    p.setBrush(Qt::white);
    QPolygonF page;
    page << r.topLeft() << QPointF(r.right() - 5 * scale, r.top()) << QPointF(r.right(), r.top() + 5 * scale)
         << r.bottomRight() << r.bottomLeft();
    p.drawPolygon(page);
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(r.left() + 3 * scale, r.top() + (8 + 4 * i) * scale),
                   QPointF(r.right() - 3 * scale, r.top() + (8 + 4 * i) * scale));
}

void CRunAnimation::paintEvent(QPaintEvent*)
{
    if (m_frames == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Every clip has at least 20 frames, so the divisor is never zero. With 20 frames, frame 0
    // gives 0 and frame 19 gives exactly 1.
    const qreal t = qreal(m_frame) / qreal(m_frames - 1); // 0 .. 1 over the clip
    const qreal w = width();
    const QRectF left(12, 12, 44, 38);
    const QRectF right(w - 56, 12, 44, 38);
    switch (m_kind) {
    case 'e': // a page flies out of the archive into a folder
    case 'a':   // and back the other way for add
    case 'c': { // from one archive into another for convert
        // The page moves from left to right in all three clips; for add it is the two pictures
        // that change places.
        const bool add = m_kind == 'a';
        if (m_kind == 'c') {
            DrawArchive(p, left);
            DrawArchive(p, right);
        } else if (add) {
            DrawFolder(p, left, QColor(0xf0, 0xc8, 0x60));
            DrawArchive(p, right);
        } else {
            DrawArchive(p, left);
            DrawFolder(p, right, QColor(0xf0, 0xc8, 0x60));
        }
        // The 16 is the page's width, so the page ends touching the right picture: at width 272, x
        // runs from 56 to 200.
        const qreal x = left.right() + (right.left() - left.right() - 16) * t;
        // Half a sine wave: 30 at both ends and 8 in the middle, so the page rises 22 pixels and
        // comes down again.
        const qreal y = 30 - 22 * std::sin(t * 3.14159);
        DrawDocument(p, QPointF(x, y - 10), 1.0);
        break;
    }
    case 'd': { // a page drops into the bin
        DrawDocument(p, QPointF(24, 14), 1.2);
        const QRectF bin(w - 60, 18, 36, 38);
        DrawBin(p, bin);
        const qreal x = 60 + (bin.left() - 60) * t;
        // The square makes the fall speed up: y is 4 at the start, 11.5 halfway and 34 at the end.
        const qreal y = 4 + 30 * t * t;
        // Fades the page to 40% by the time it reaches the bin, which is drawn earlier and stays
        // opaque.
        p.setOpacity(1.0 - 0.6 * t);
        DrawDocument(p, QPointF(x, y), 1.0);
        p.setOpacity(1.0);
        break;
    }
    case 't': { // a magnifier sweeps over a row of pages
        for (int i = 0; i < 6; ++i)
            DrawDocument(p, QPointF(24 + i * 38, 18), 1.1);
        // The centre keeps 32 pixels from either edge: at width 272 it goes from 32 to 240.
        const qreal cx = 32 + (w - 64) * t;
        p.setPen(QPen(QColor(50, 50, 50), 3));
        p.drawLine(QPointF(cx + 9, 37), QPointF(cx + 18, 48));
        p.setPen(QPen(QColor(30, 80, 160), 2));
        // Partly transparent, so the pages stay visible through the glass.
        p.setBrush(QColor(180, 210, 255, 120));
        p.drawEllipse(QPointF(cx, 28), 11, 11);
        break;
    }
    default:
        break;
    }
}
