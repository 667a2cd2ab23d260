// CFlatButton: the dialogs' owner-drawn push button with an icon beside its text and hover colours.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>

#include <cstdint>

class CFlatButton : public QPushButton {
    Q_OBJECT
public:
    enum IconSide { iconLeft, iconRight };

    CFlatButton(const QString& text, int id, QWidget* parent = nullptr);

    // The icon shown normally and the one shown while the pointer is over the button.
    void SetIcons(const QIcon& normal, const QIcon& hover, IconSide side);
    int Id() const { return m_id; }
    const QIcon& NormalIcon() const { return m_normal; }

    // The hover background: the face colour 30 lighter in each channel, each stopping at 255.
    static QColor HoverBackground(const QColor& face);
    static QColor HoverText() { return QColor(0, 128, 0); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_id;
    QIcon m_normal, m_hoverIcon;
    IconSide m_side = iconLeft;
    bool m_hover = false;
};

// An icon of the operation dialogs by its resource number (":/res/ops-dialogs/<number>.svg").
QIcon OpsIcon(int number);

class QDialog;
class QHBoxLayout;
// The flat OK (the default button) and Cancel of a small dialog, right-aligned, wired to accept and reject.
QHBoxLayout* OkCancelRow(QDialog* dialog);
