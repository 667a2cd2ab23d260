// Helpers of the keyboard tests: the controls Tab should reach, the walk of the focus chain with Tab, the
// reading order of two controls and the Alt+letter keys a dialog offers.
#pragma once

#include "ShownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <utility>
#include <vector>

// A control the Tab key should stop on: takes Tab focus, shows, is enabled and has no other widget
// taking the focus for it.
inline bool IsTabStop(const QWidget* w, const QWidget* root)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(root) && w->isEnabled() &&
           !w->focusProxy() && w->window() == root->window();
}

inline QWidgetList TabStops(const QWidget* root)
{
    QWidgetList stops;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (IsTabStop(w, root))
            stops << w;
    return stops;
}

// Presses Tab on the focus widget until the focus comes back where it started: the controls in the order
// they took the focus, starting with the one that had it. Stops after limit presses.
inline QWidgetList WalkTabs(int limit = 40)
{
    QWidgetList visited;
    QWidget* start = QApplication::focusWidget();
    if (!start)
        return visited;
    visited << start;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        visited << now;
    }
    return visited;
}

// a comes before b in reading order: entirely above it, or beside it (their heights overlap) and to its left.
inline bool ReadsBefore(const QWidget* a, const QWidget* b, const QWidget* root)
{
    const QRect ra(a->mapTo(root, QPoint(0, 0)), a->size());
    const QRect rb(b->mapTo(root, QPoint(0, 0)), b->size());
    if (ra.bottom() < rb.top())
        return true;
    if (rb.bottom() < ra.top())
        return false;
    return ra.left() < rb.left();
}

// The Alt+letter keys of the shown labels, group boxes and buttons, with the widget each belongs to.
inline std::vector<std::pair<QKeySequence, QWidget*>> Mnemonics(const QWidget* root)
{
    std::vector<std::pair<QKeySequence, QWidget*>> keys;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root))
            continue;
        QKeySequence key;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            key = button->shortcut();
        else if (auto* label = qobject_cast<QLabel*>(w))
            key = QKeySequence::mnemonic(label->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            key = QKeySequence::mnemonic(group->title());
        if (!key.isEmpty())
            keys.emplace_back(key, w);
    }
    return keys;
}
