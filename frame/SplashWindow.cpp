// CSplashWindow and the process-wide splash state: one allowed flag, at most one window.
#include "SplashWindow.h"

#include "CommandIds.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

namespace {

bool g_splashAllowed = true;
CSplashWindow* g_splash = nullptr;

} // namespace

QPixmap LoadSplashBitmap(int bitmapId)
{
    if (bitmapId != IDB_SPLASH)
        return {};
    QSvgRenderer renderer(QStringLiteral(":/res/splash170.svg"));
    if (!renderer.isValid())
        return {};
    // Drawn at the screen's pixel density so the picture stays crisp; its logical size is 520 x 317.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(520, 317) * ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

void EnableSplash(bool allowed)
{
    g_splashAllowed = allowed;
}

CSplashWindow* CSplashWindow::Current()
{
    return g_splash;
}

CSplashWindow::CSplashWindow(const QPixmap& bitmap, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_bitmap(bitmap), m_mainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setFixedSize(m_bitmap.deviceIndependentSize().toSize());
}

CSplashWindow::~CSplashWindow()
{
    if (g_splash == this)
        g_splash = nullptr;
}

bool ShowSplash(int milliseconds, int bitmapId, QWidget* parent)
{
    if (!g_splashAllowed || g_splash)
        return false;
    const QPixmap bitmap = LoadSplashBitmap(bitmapId);
    if (bitmap.isNull())
        return false;
    auto* splash = new CSplashWindow(bitmap, parent);
    g_splash = splash;

    // Centred on the owner when it has a place on screen yet, else on the screen.
    QRect area = parent && parent->isVisible() ? parent->frameGeometry() : QRect();
    if (area.isEmpty() && QGuiApplication::primaryScreen())
        area = QGuiApplication::primaryScreen()->availableGeometry();
    if (!area.isEmpty())
        splash->move(area.center() - QPoint(splash->width() / 2, splash->height() / 2));
    splash->show();
    splash->repaint();
    QTimer::singleShot(milliseconds, splash, &CSplashWindow::HideSplash);
    return true;
}

void CSplashWindow::HideSplash()
{
    QWidget* mainWindow = m_mainWindow;
    if (g_splash == this)
        g_splash = nullptr;
    close(); // deletes the window
    if (mainWindow && mainWindow->isVisible())
        mainWindow->repaint();
}

void CSplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
}

bool SplashPreTranslate(QObject*, QEvent* event)
{
    if (!g_splash)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed so that no shortcut fires; the key press that follows closes the splash.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        g_splash->HideSplash();
        return true;
    default:
        return false;
    }
}
