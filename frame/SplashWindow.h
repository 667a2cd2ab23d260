// CSplashWindow: the start-up picture over the main window, closed by its timer, a key or a mouse press.
#pragma once

#include <QPixmap>
#include <QWidget>

class QEvent;
class QObject;

class CSplashWindow : public QWidget {
    Q_OBJECT
public:
    // The one splash of the process, null when none is shown.
    static CSplashWindow* Current();

    void HideSplash();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend bool ShowSplash(int milliseconds, int bitmapId, QWidget* parent);
    CSplashWindow(const QPixmap& bitmap, QWidget* parent);
    ~CSplashWindow() override;

    QPixmap m_bitmap;
    QWidget* m_mainWindow;
};

// Stores whether a splash may be shown at all (false when started for embedding or automation).
void EnableSplash(bool allowed);
// Shows bitmap bitmapId centred over parent for the given time; false when not allowed, already shown
// or the picture cannot be loaded.
bool ShowSplash(int milliseconds, int bitmapId, QWidget* parent);
// Offered every event first: a key press or mouse-button press while the splash shows closes it and is
// consumed (true); anything else passes (false).
bool SplashPreTranslate(QObject* receiver, QEvent* event);
// The splash picture of a bitmap number, at its own size; null when there is none.
QPixmap LoadSplashBitmap(int bitmapId);
