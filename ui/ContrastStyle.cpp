// CContrastStyle: indicator outlines from a palette whose window colour gives a visible outline.
#include "ContrastStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

#include <cstdlib>

namespace {

// Fusion's outline: the window colour 140% darker.
QColor FusionOutline(const QPalette& palette)
{
    return palette.color(QPalette::Window).darker(140);
}

int Lightness(const QColor& colour)
{
    return colour.toHsl().lightness();
}

QColor Mixed(const QColor& from, const QColor& to, double share)
{
    const auto mix = [share](int a, int b) { return int(a + (b - a) * share + 0.5); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

bool IsFusion(const QStyle* style)
{
    return style && style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

bool IsIndicator(QStyle::PrimitiveElement element)
{
    return element == QStyle::PE_IndicatorCheckBox || element == QStyle::PE_IndicatorRadioButton;
}

} // namespace

QPalette CContrastStyle::IndicatorPalette(const QPalette& palette)
{
    const QColor field = palette.color(QPalette::Base);
    // Fusion's light palette keeps about 80 steps between the two; a dark one next to none.
    if (std::abs(Lightness(FusionOutline(palette)) - Lightness(field)) >= 48)
        return palette;
    // An outline part-way from the field towards the text, whatever the two are; Fusion takes it from
    // the window colour made darker, so the window colour given is that outline made lighter by as much.
    const QColor outline = Mixed(field, palette.color(QPalette::Text), 0.45);
    QPalette adjusted = palette;
    adjusted.setColor(QPalette::Window, outline.lighter(140));
    return adjusted;
}

void CContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (!option || !IsIndicator(element) || !IsFusion(baseStyle())) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QPalette palette = IndicatorPalette(option->palette);
    if (palette == option->palette) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // A copy of the option of its own kind, so nothing of the caller's changes.
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        QStyleOptionButton copy(*button);
        copy.palette = palette;
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    } else if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option)) {
        QStyleOptionViewItem copy(*item);
        copy.palette = palette;
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    } else if (const auto* menuItem = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        QStyleOptionMenuItem copy(*menuItem);
        copy.palette = palette;
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    } else {
        QStyleOption copy(*option);
        copy.palette = palette;
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    }
}

void CContrastStyle::Install()
{
    // Only Fusion is changed, so every other style is left as it is, not even wrapped.
    QStyle* current = QApplication::style();
    if (qobject_cast<CContrastStyle*>(current) || !IsFusion(current))
        return;
    if (QStyle* own = QStyleFactory::create(current->name()))
        QApplication::setStyle(new CContrastStyle(own));
}
