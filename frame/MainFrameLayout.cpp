// CMainFrame: the window rectangle and the bar layout kept in the profile between runs.
#include "MainFrame.h"

#include <QDockWidget>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace {

const char* const kProfileName = "GuiCool";
constexpr int kLayoutVersion = 1;

} // namespace

// The bars whose layout is saved, by object name.
QStringList CMainFrame::BarNames() const
{
    QStringList names;
    for (const QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        names << bar->objectName();
    for (const QDockWidget* bar : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        names << bar->objectName();
    names << statusBar()->objectName();
    return names;
}

void CMainFrame::RestoreLayout()
{
    QSettings settings;
    const QString main = QString("%1-Main").arg(kProfileName);
    settings.beginGroup(main);
    // A first start has room to work: two thirds of the screen, at least 1000 x 700 where the screen has
    // it, in the middle of the screen.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1000, 700);
    const QSize first = QSize(std::max(1000, screen.width() * 2 / 3), std::max(700, screen.height() * 2 / 3))
                            .boundedTo(screen.size());
    const QRect placed(screen.topLeft() + QPoint((screen.width() - first.width()) / 2, (screen.height() - first.height()) / 2),
                       first);
    const int left = settings.value("left", placed.left()).toInt();
    const int top = settings.value("top", placed.top()).toInt();
    const int right = settings.value("right", placed.right() + 1).toInt();
    const int bottom = settings.value("bottom", placed.bottom() + 1).toInt();
    settings.endGroup();
    if (right > left && bottom > top) {
        move(left, top);
        resize(right - left, bottom - top);
    }
    NoteNormalPlacement();

    // A layout that names a bar this window does not have is ignored as a whole.
    settings.beginGroup(kProfileName);
    const QStringList saved = settings.value("Bars").toStringList();
    const QByteArray state = settings.value("State").toByteArray();
    const QStringList existing = BarNames();
    const bool known = !saved.isEmpty() && std::all_of(saved.begin(), saved.end(), [&](const QString& name) {
        return existing.contains(name);
    });
    if (known && !state.isEmpty() && restoreState(state, kLayoutVersion))
        statusBar()->setVisible(settings.value("StatusBar", true).toBool());
    settings.endGroup();
}

void CMainFrame::SaveLayout()
{
    QSettings settings;
    const QString main = QString("%1-Main").arg(kProfileName);
    settings.remove(main);
    // The rectangle the window returns to when it is no longer maximised, kept in the terms RestoreLayout
    // gives back to move() and resize(). normalGeometry() is no use here: it holds the client area's corner,
    // which move() would take for the frame's, and the window crept down by the title bar at every start.
    NoteNormalPlacement();
    const QRect normal(m_normalPos, m_normalSize);
    settings.beginGroup(main);
    settings.setValue("left", normal.left());
    settings.setValue("right", normal.left() + normal.width());
    settings.setValue("bottom", normal.top() + normal.height());
    settings.setValue("top", normal.top());
    settings.endGroup();

    settings.remove(kProfileName);
    settings.beginGroup(kProfileName);
    settings.setValue("Bars", BarNames());
    settings.setValue("State", saveState(kLayoutVersion));
    settings.setValue("StatusBar", !statusBar()->isHidden());
    settings.endGroup();
    settings.sync();
}

bool CMainFrame::InNormalState() const
{
    return !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

void CMainFrame::NoteNormalPlacement()
{
    if (!InNormalState())
        return;
    m_normalPos = pos(); // the frame's corner, as move() takes it
    m_normalSize = size();
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    NoteNormalPlacement();
    QMainWindow::moveEvent(event);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    NoteNormalPlacement();
    QMainWindow::resizeEvent(event);
}
