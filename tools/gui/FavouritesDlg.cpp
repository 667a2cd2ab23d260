// CFavouritesDlg: the list control over the stored favourites, Open, Delete and Cancel.
#include "FavouritesDlg.h"

#include "FavouritesValue.h"
#include "FlatButton.h"
#include "PathListFollow.h"
#include "ToolIcons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <optional>

CFavouritesDlg::CFavouritesDlg(OpenDocument openDocument, QWidget* parent)
    : QDialog(parent), m_openDocument(std::move(openDocument))
{
    setWindowTitle(QStringLiteral("My Favourites"));
    auto* layout = new QHBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QStringLiteral("My favourites list")});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignLeft);
    m_list->setColumnWidth(0, 320);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_list, 1);

    auto* buttons = new QVBoxLayout;
    m_open = new CFlatButton(QStringLiteral("&Open"), 1, this);
    m_open->SetIcons(ToolIcon(141), ToolIcon(141), CFlatButton::iconLeft);
    m_open->setDefault(true);
    m_cancel = new CFlatButton(QStringLiteral("&Cancel"), 2, this);
    m_cancel->SetIcons(ToolIcon(172), ToolIcon(172), CFlatButton::iconLeft);
    m_delete = new CFlatButton(QStringLiteral("&Delete"), 3, this);
    m_delete->SetIcons(ToolIcon(161), ToolIcon(161), CFlatButton::iconLeft);
    for (CFlatButton* button : {m_open, m_cancel, m_delete}) {
        button->setMinimumSize(128, 37);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(471, 180);
    m_list->setFocus(); // the arrow keys pick a favourite, Enter opens it

    connect(m_open, &QPushButton::clicked, this, &CFavouritesDlg::Open);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &CFavouritesDlg::DeleteSelected);

    m_value.Attach(QStringLiteral("Settings"), QStringLiteral("Favo"));
    if (const std::optional<std::vector<uint8_t>> bytes = m_value.Load()) {
        // A malformed value gives the paths read before the fault; a list that cannot be read at all stays empty.
        try {
            DecodedFavourites decoded = DecodeFavourites(*bytes);
            for (std::string& path : decoded.paths)
                m_paths.push_back(std::move(path));
        } catch (const std::exception&) {
        }
    }
}

CFavouritesDlg::~CFavouritesDlg()
{
    // A list that cannot be encoded leaves the stored value as it was.
    try {
        m_value.Save(EncodeFavourites(m_paths));
    } catch (const std::exception&) {
    }
    m_value.Release();
}

void CFavouritesDlg::FollowMovedFile(const std::string& from, const std::string& to)
{
    FollowMovedPath(m_paths, from, to);
}

void CFavouritesDlg::DropDeletedFile(const std::string& path)
{
    DropDeletedPath(m_paths, path);
}

void CFavouritesDlg::showEvent(QShowEvent* event)
{
    // The rows are made when the dialog first shows, from the list as it is then.
    if (!m_filled) {
        m_filled = true;
        for (const std::string& path : m_paths)
            m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromStdString(path)}));
    }
    QDialog::showEvent(event);
}

int CFavouritesDlg::FirstSelectedRow() const
{
    int first = -1;
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        const int row = m_list->indexOfTopLevelItem(item);
        if (row >= 0 && (first < 0 || row < first))
            first = row;
    }
    return first;
}

void CFavouritesDlg::Open()
{
    const int row = FirstSelectedRow();
    // The rows mirror the list; the stored bytes are used, as a file name need not be valid UTF-8.
    if (row >= 0 && row < int(m_paths.size()) && m_openDocument) {
        // A path that does not open is reported by the open path itself; the list keeps it.
        m_openDocument(m_paths[row]);
    }
    accept();
}

void CFavouritesDlg::DeleteSelected()
{
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    delete m_list->takeTopLevelItem(row);
    if (row < int(m_paths.size()))
        m_paths.erase(m_paths.begin() + row);
}
