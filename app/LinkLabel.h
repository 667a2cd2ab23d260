// CLinkLabel: a label that shows a URL as a hyperlink and opens it with the desktop when clicked.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>

class CLinkLabel : public QLabel {
    Q_OBJECT
public:
    enum Underline { underlineHover = -1, underlineNever = 0, underlineAlways = 1 };

    explicit CLinkLabel(const QString& text = {}, QWidget* parent = nullptr);

    void SetURL(const QString& url);
    QString URL() const { return m_url; }
    void SetUnderline(int mode);
    int UnderlineMode() const { return m_underline; }
    void SetVisited(bool visited);

    bool IsVisited() const { return m_visited; }
    bool IsMouseOver() const { return m_mouseOver; }
    // The colour the text is drawn in now: hover, else visited, else link.
    QColor TextColour() const;
    bool IsUnderlined() const { return font().underline(); }

    // Opens a URL the way a click does; the result is a shell-style code, above 32 on success.
    static int GotoURL(const QString& url);
    // The text of the error report for a code of GotoURL.
    static QString ErrorText(int code);

    // Test hook: when set, opening a URL asks it instead of the desktop.
    static std::function<int(const QString& url)>& OpenHook();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void HoverTick();
    // Opens the URL as a click does, reporting a failure.
    void Follow();
    void ApplyFont();
    void AdjustToText();

    const QColor m_linkColour{0, 0, 238};
    const QColor m_visitedColour{85, 26, 139};
    const QColor m_hoverColour{255, 0, 0};
    bool m_mouseOver = false;
    bool m_visited = false;
    int m_underline = underlineHover;
    QString m_url;
    QPoint m_lastPos{-1, -1};
    QTimer m_hoverTimer;
};
