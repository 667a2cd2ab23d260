// CBarOperation: the groups and buttons of the operations bar (icons from the theme, else cut from one image
// strip), and its handlers.
#include "BarOperation.h"

#include "CommandIds.h"
#include "FavouritesHost.h"
#include "ThemedIcon.h"

#include <QEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

struct ButtonSpec {
    const char* caption;
    int command;
    int image;            // in the program's strip
    const char* themeIcon; // the icon theme's name for it; none where no standard name fits
};

const char* const groupTitles[3] = {"Folders", "Files", "Archive"};

const std::vector<ButtonSpec> groupButtons[3] = {
    {
        {"Favorites", ID_FAVORITES, 0, "bookmarks"},
        {"Add to Favorites", ID_ADD_TO_FAVORITES, 1, "bookmark-new"},
        {"Add file/folder", ID_ACTION_ADD, 2, "archive-insert"},
    },
    {
        {"Quick View", ID_ACTION_QUICKVIEW, 3, "document-preview"},
        {"Extract to", ID_ACTION_EXTRACT, 4, "archive-extract"},
        {"Delete", ID_ACTION_DELETE, 5, "edit-delete"},
        {"Properties", ID_ACTION_PROPERTIES, 6, "document-properties"},
        {"Test", ID_ACTION_TEST, 10, nullptr},
        {"Create SFX", ID_TOOLS_CREATESFX, 11, nullptr},
    },
    {
        {"Move Archive", ID_FILE_MOVEARCHIVE, 7, nullptr},
        {"Copy Archive", ID_FILE_COPYARCHIVE, 8, "edit-copy"},
        {"Rename Archive", ID_FILE_RENAMEARCHIVE, 9, "edit-rename"},
        {"Delete Archive", ID_FILE_DELETEARCHIVE, 5, "edit-delete"},
    },
};

constexpr int imageSize = 32;
constexpr int stripImages = 12;

// The strip drawn at a scale, once per process.
const QImage& StripAt(int scale)
{
    static QImage strips[3];
    QImage& strip = strips[scale];
    if (strip.isNull()) {
        strip = QImage(stripImages * imageSize * scale, imageSize * scale, QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        QSvgRenderer renderer(QStringLiteral(":/res/icons/ops-strip.svg"));
        QPainter painter(&strip);
        renderer.render(&painter);
    }
    return strip;
}

// The action each of the five buttons passes on to the contents list.
int HintOf(int command)
{
    switch (command) {
    case ID_ACTION_ADD:
        return hintAdd;
    case ID_ACTION_QUICKVIEW:
        return hintQuickView;
    case ID_ACTION_EXTRACT:
        return hintExtract;
    case ID_ACTION_DELETE:
        return hintDelete;
    case ID_ACTION_PROPERTIES:
        return hintProperties;
    default:
        return -1;
    }
}

} // namespace

QIcon CBarOperation::StripImage(int index)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        const int side = imageSize * scale;
        QPixmap pixmap = QPixmap::fromImage(StripAt(scale).copy(index * side, 0, side, side));
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

CBarOperation::CBarOperation(CKestruneDoc& doc, QWidget* parent) : QToolBox(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("BarOperation"));
    for (int group = 0; group < 3; ++group) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(groupTitles[group]));
        auto* layout = new QVBoxLayout(page);
        layout->addStretch(1);
        for (const ButtonSpec& item : groupButtons[group]) {
            auto* button = new QToolButton(page);
            button->setText(QString::fromLatin1(item.caption));
            button->setIcon(ThemedIcon(item.themeIcon, StripImage(item.image), imageSize));
            button->setIconSize(QSize(imageSize, imageSize));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setAutoRaise(true);
            button->setProperty("commandId", item.command);
            button->installEventFilter(this); // no tool tips
            const int command = item.command;
            connect(button, &QToolButton::clicked, this, [this, command] { emit commandRequested(command); });
            layout->addWidget(button, 0, Qt::AlignHCenter);
            m_buttons[group].push_back(button);
        }
        layout->addStretch(1);
        addItem(page, QString::fromLatin1(groupTitles[group]));
    }
    setCurrentIndex(2); // "Archive" open at start, the others closed titles above it
    m_doc.AddView(this);
}

CBarOperation::~CBarOperation()
{
    m_doc.RemoveView(this);
}

bool CBarOperation::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
        return true;
    return QToolBox::eventFilter(watched, event);
}

void CBarOperation::OnUpdate(CDocView* /*sender*/, int hint, const void* /*hintObject*/)
{
    if (hint != hintArchiveChanged)
        return;
    // The bar shows nothing of the archive, but greys what an archive that is only read refuses.
    const bool onlyRead = m_doc.Root() && !m_doc.CanChange();
    for (const auto& group : m_buttons)
        for (QToolButton* button : group)
            if (ChangesArchive(button->property("commandId").toInt()))
                button->setEnabled(!onlyRead);
}

bool CBarOperation::OnCommand(int id)
{
    if (id == ID_FAVORITES) {
        if (m_favourites)
            m_favourites->ShowFavourites(this);
        return true;
    }
    if (id == ID_ADD_TO_FAVORITES) {
        if (!m_doc.Root() || !m_favourites)
            return true; // no archive open: silently nothing
        if (m_doc.Seam().MessageBox("Do you really want to add this archive to favourites list?", {},
                                    CUserSeam::buttonsOkCancel) == CUserSeam::answerOk)
            m_favourites->AddFavourite(m_doc.ArchivePath());
        return true;
    }
    if (int hint = HintOf(id); hint >= 0) {
        // The contents list runs the command on its own selection; the tree ignores these hints.
        m_doc.UpdateAllViews(this, hint);
        return true;
    }
    // Test, Create SFX and the archive file commands: the frame's own handlers run them.
    return false;
}
