// A dark palette of the kind a dark desktop scheme hands the program (Breeze Dark's colours), for the tests and
// the screenshots that check the window under it.
#pragma once

#include <QColor>
#include <QPalette>

inline QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(49, 54, 59));
    dark.setColor(QPalette::WindowText, QColor(239, 240, 241));
    dark.setColor(QPalette::Base, QColor(35, 38, 41));
    dark.setColor(QPalette::AlternateBase, QColor(42, 46, 50));
    dark.setColor(QPalette::Text, QColor(239, 240, 241));
    dark.setColor(QPalette::Button, QColor(49, 54, 59));
    dark.setColor(QPalette::ButtonText, QColor(239, 240, 241));
    dark.setColor(QPalette::Highlight, QColor(61, 174, 233));
    dark.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    dark.setColor(QPalette::ToolTipBase, QColor(49, 54, 59));
    dark.setColor(QPalette::ToolTipText, QColor(239, 240, 241));
    dark.setColor(QPalette::Link, QColor(41, 128, 185));
    dark.setColor(QPalette::Light, QColor(70, 76, 82));
    dark.setColor(QPalette::Midlight, QColor(60, 66, 71));
    dark.setColor(QPalette::Mid, QColor(40, 44, 48));
    dark.setColor(QPalette::Dark, QColor(25, 27, 29));
    dark.setColor(QPalette::Shadow, QColor(15, 16, 17));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(110, 115, 120));
    return dark;
}
