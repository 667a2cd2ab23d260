// The width a window needs for its whole caption in the title bar.
#pragma once

class QWidget;

// The caption's text width in the window's font (bold, as many title bars draw it) plus the title bar's
// icon and buttons and the frame's borders, as the style measures them.
int CaptionWidth(const QWidget& window);
// Makes the window at least CaptionWidth wide (never wider than its screen), so that the title bar shows
// the whole caption; call once the title is set.
void FitCaption(QWidget& window);
