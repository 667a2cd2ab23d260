// CPreviewPane: the three pages in a stack under a tab bar; the text page is filled when first shown.
#include "PreviewPane.h"

#include "HexListCtrl.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

// Shows one block of bytes as hex, text or picture. SetContent stores the pointer, detects the
// kind, loads the picture and hex pages and calls Show, which tab clicks reach too. Text is
// decoded only when its page is first shown, from the stored pointer, so the bytes must stay valid
// until the next SetContent. The kind's number serves as both tab and page index, so tabs and
// pages must be added in the same order.
CPreviewPane::CPreviewPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_switch = new QTabBar(this);
    m_switch->setDrawBase(false);
    m_switch->setExpanding(false);
    // In the order of CContentKind::Kind.
    m_switch->addTab(QStringLiteral("&Hex"));
    m_switch->addTab(QStringLiteral("&Text"));
    m_switch->addTab(QStringLiteral("&Image"));
    layout->addWidget(m_switch);

    m_pages = new QStackedWidget(this);
    m_hex = new CHexListCtrl(m_pages);
    m_pages->addWidget(m_hex);

    auto* textPage = new QWidget(m_pages);
    auto* textLayout = new QVBoxLayout(textPage);
    textLayout->setContentsMargins(0, 0, 0, 0);
    m_text = new QPlainTextEdit(textPage);
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    textLayout->addWidget(m_text, 1);
    m_textCut = new QLabel(QStringLiteral("Only the first 1 MB is shown as text."), textPage);
    m_textCut->hide();
    textLayout->addWidget(m_textCut);
    m_pages->addWidget(textPage);

    m_pictureArea = new QScrollArea(m_pages);
    m_pictureArea->setAlignment(Qt::AlignCenter);
    m_picture = new QLabel(m_pictureArea);
    m_pictureArea->setWidget(m_picture);
    m_pictureArea->setWidgetResizable(false);
    m_pages->addWidget(m_pictureArea);
    layout->addWidget(m_pages, 1);

    m_switch->setTabEnabled(CContentKind::image, false);
    // Connected last: adding the first tab already changes the current index, and Show needs the
    // pages to exist. An index of -1 means no tab is current.
    connect(m_switch, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            Show(CContentKind::Kind(index));
    });
}

void CPreviewPane::SetContent(const uint8_t* data, size_t size, const QString& name)
{
    m_data = data;
    m_size = size;
    // Reset before the tabs are touched, since a change of tab can run Show and fill the text from
    // the new bytes.
    m_textFilled = false;
    m_text->clear();
    m_textCut->hide();
    QImage image;
    const CContentKind::Kind kind = CContentKind::Detect(data, size, name, &image);
    // A null image sets an empty pixmap, which removes the previous content's picture.
    m_picture->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    // The scroll area does not resize its widget here, so the label must take the picture's size
    // itself.
    m_picture->adjustSize();
    m_switch->setTabEnabled(CContentKind::image, !image.isNull());
    m_hex->SetData(data, size);
    Show(kind);
}

void CPreviewPane::Show(CContentKind::Kind kind)
{
    // Only the image tab is ever disabled, so asking for a picture where there is none lands on
    // hex.
    if (!m_switch->isTabEnabled(kind))
        kind = CContentKind::hex;
    if (kind == CContentKind::text)
        FillText();
    // Read before the page changes, because hiding the page that holds the focus moves it
    // elsewhere.
    QWidget* focus = window()->focusWidget();
    m_pages->setCurrentIndex(kind);
    // If this changes the tab, the signal calls Show again with the same kind; that inner call
    // finds the index already set, so it goes no deeper.
    m_switch->setCurrentIndex(kind);
    QWidget* view = kind == CContentKind::hex ? static_cast<QWidget*>(m_hex)
                    : kind == CContentKind::text ? static_cast<QWidget*>(m_text)
                                                 : static_cast<QWidget*>(m_pictureArea);
    if (!focus || m_pages->isAncestorOf(focus))
        view->setFocus(); // the keys go on scrolling the view now shown; on the switch they stay there
}

CContentKind::Kind CPreviewPane::Shown() const
{
    return CContentKind::Kind(m_pages->currentIndex());
}

void CPreviewPane::FillText()
{
    if (m_textFilled)
        return;
    // Set even when there is no data, so going back to the page does not decode again.
    m_textFilled = true;
    const size_t shown = std::min(m_size, kTextLimit);
    m_text->setPlainText(m_data ? CContentKind::DecodeText(m_data, shown) : QString());
    // Content of exactly kTextLimit bytes is shown whole and leaves the notice hidden; one byte
    // more brings it up.
    m_textCut->setVisible(shown < m_size);
}
