// CContrastStyle: the desktop's widget style, with the outlines of check boxes and radio buttons made to
// stand out from their field whatever the palette.
#pragma once

#include <QProxyStyle>

// Fusion draws those outlines from the window colour, which a dark palette puts right next to the fields'
// own colour: an unchecked box then cannot be told from the page it is on (a wizard page filled with the
// field colour) and barely from a dialog. Where the outline would be that faint, it is drawn from the
// field and text colours instead; every other style, and every palette where the outline shows, is left
// as it is.
class CContrastStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // Puts the style over the application's Fusion (a new instance of it); nothing when it is there already
    // or the application has another style.
    static void Install();
    // The palette an indicator is drawn with: the given one, or one whose outline stands out.
    static QPalette IndicatorPalette(const QPalette& palette);
};
