// CMainFrame: the window rectangle and the bar layout kept in the profile between runs.
#include "MainFrame.h"

#include <QDockWidget>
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
    const int left = settings.value("left", 10).toInt();
    const int top = settings.value("top", 10).toInt();
    const int right = settings.value("right", 600).toInt();
    const int bottom = settings.value("bottom", 400).toInt();
    settings.endGroup();
    if (right > left && bottom > top) {
        move(left, top);
        resize(right - left, bottom - top);
    }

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
    // The rectangle the window returns to when it is no longer maximised.
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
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
