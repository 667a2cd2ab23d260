// CRunAnimation: the looping picture of a run (test, extract, delete, add), drawn frame by frame at 10 frames a second.
#pragma once

#include <QTimer>
#include <QWidget>

class CRunAnimation : public QWidget {
    Q_OBJECT
public:
    explicit CRunAnimation(QWidget* parent = nullptr);

    // Picks the clip of a run kind ('t', 'e', 'd', 'a'): its size and frame count. False for any other kind.
    bool Open(char kind);
    void Play();
    void Stop();

    bool Playing() const { return m_timer.isActive(); }
    int FrameCount() const { return m_frames; }
    int Frame() const { return m_frame; }
    QSize sizeHint() const override { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawDocument(class QPainter& p, QPointF at, qreal scale) const;

    QTimer m_timer;
    char m_kind = 0;
    int m_frames = 0;
    int m_frame = 0;
    QSize m_size{272, 60};
};
