// The line under a dialog's fields that says why OK was refused: wrapped at the dialog's width, and the
// dialog grows to hold every line of it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLayout>

inline void ShowRefusal(QDialog& dialog, QLabel& line, const QString& reason)
{
    line.setText(reason);
    line.show();
    dialog.layout()->activate();
    const int needed = dialog.layout()->totalHeightForWidth(dialog.width());
    if (dialog.height() < needed)
        dialog.resize(dialog.width(), needed);
}
