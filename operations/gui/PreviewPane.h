// CPreviewPane: an entry's bytes as hex rows, as text or as a picture, with the switch between the three.
#pragma once

#include "ContentKind.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>

class CHexListCtrl;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTabBar;

class CPreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit CPreviewPane(QWidget* parent = nullptr);

    // The bytes shown (not owned, kept until the next call), in the view that suits them; name is the
    // entry's, a hint for the picture's format. The picture's view can be chosen only for a picture.
    void SetContent(const uint8_t* data, size_t size, const QString& name);
    // Switches to a view, as the switch's tabs do; a picture's view without a picture is refused.
    void Show(CContentKind::Kind kind);
    CContentKind::Kind Shown() const;

    QTabBar* Switch() const { return m_switch; }
    CHexListCtrl* Hex() const { return m_hex; }
    QPlainTextEdit* Text() const { return m_text; }
    QLabel* Picture() const { return m_picture; }

    // Text beyond this is not shown: laying out a huge text (worse, one long line) would hold the window up.
    static constexpr size_t kTextLimit = 1u << 20;

private:
    void FillText();

    QTabBar* m_switch;
    QStackedWidget* m_pages;
    CHexListCtrl* m_hex;
    QPlainTextEdit* m_text;
    QLabel* m_textCut;
    QScrollArea* m_pictureArea;
    QLabel* m_picture;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_textFilled = false;
};
