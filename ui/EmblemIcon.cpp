// EmblemIcon: an icon engine that paints the base picture, then the emblem over its lower right corner.
#include "EmblemIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace {

class CEmblemIconEngine : public QIconEngine {
public:
    CEmblemIconEngine(QIcon base, QIcon emblem) : m_base(std::move(base)), m_emblem(std::move(emblem)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_base.paint(painter, rect, Qt::AlignCenter, mode, state);
        // Just over half the side: big enough to tell at 16 pixels, leaving most of the picture in sight.
        const int side = std::max(9, std::min(rect.width(), rect.height()) * 9 / 16);
        const QRect corner(rect.right() + 1 - side, rect.bottom() + 1 - side, side, side);
        m_emblem.paint(painter, corner, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), pixmap.size()), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QIconEngine* clone() const override { return new CEmblemIconEngine(m_base, m_emblem); }
    QString key() const override { return QStringLiteral("kestrune-emblem"); }

private:
    QIcon m_base;
    QIcon m_emblem;
};

} // namespace

QIcon EmblemIcon(const QIcon& base, const QIcon& emblem)
{
    return QIcon(new CEmblemIconEngine(base, emblem));
}
