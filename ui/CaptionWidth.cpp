// CaptionWidth: the window manager draws the title bar, so its metrics are the style's best guess.
#include "CaptionWidth.h"

#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

int CaptionWidth(const QWidget& window)
{
    QFont font = window.font();
    font.setBold(true);
    const int text = QFontMetrics(font).horizontalAdvance(window.windowTitle());
    const QStyle* style = window.style();
    // Square title-bar buttons as high as the bar, at least as high as the caption's line: the icon on the
    // left, close and one more on the right.
    const int button = std::max(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window),
                                QFontMetrics(font).height());
    const int frame = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return text + 3 * button + 2 * frame + 2 * style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &window);
}

void FitCaption(QWidget& window)
{
    int needed = CaptionWidth(window);
    if (const QScreen* screen = window.screen())
        needed = std::min(needed, screen->availableGeometry().width());
    if (window.minimumWidth() < needed)
        window.setMinimumWidth(needed);
}
