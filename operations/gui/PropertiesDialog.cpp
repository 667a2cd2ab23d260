// CPropertiesDialog: the labelled fields, the file or folder layout and the comment edit.
#include "PropertiesDialog.h"

#include "CaptionWidth.h"
#include "FlatButton.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A sunken horizontal separator named by its id, so exec can find it and hide it in the folder
// layout; the one under the header has id 0 and is never looked up.
QFrame* Line(QWidget* parent, int id)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setObjectName(QString::number(id));
    return line;
}

} // namespace

// Builds the controls of both layouts once, and exec only fills, shows or hides them. Each value
// label carries its control number as object name, which is the key that Value and findChild
// search by.
CPropertiesDialog::CPropertiesDialog(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QGridLayout(this);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(40, 40);
    layout->addWidget(m_icon, 0, 0);
    auto* nameLabel = new QLabel(this);
    nameLabel->setObjectName(QStringLiteral("1003"));
    nameLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(nameLabel, 0, 1);
    layout->addWidget(Line(this, 0), 1, 0, 1, 2);

    // Row 0 holds the icon and name and row 1 a separator, so the fields start at row 2; row then
    // moves on with each field or separator added.
    int row = 2;
    auto add = [&](const char* label, int labelId, int valueId) {
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        // Captions that are hidden in one of the layouts get a name such as "label1060"; 0 leaves
        // the caption unnamed because it stays visible.
        if (labelId)
            caption->setObjectName(QStringLiteral("label%1").arg(labelId));
        auto* value = new QLabel(this);
        value->setObjectName(QString::number(valueId));
        // Without this QLabel guesses the format, and a value that looks like markup would be
        // rendered instead of shown as written.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(caption, row, 0);
        layout->addWidget(value, row, 1);
        ++row;
    };
    add("Type:", 0, 1037);
    add("Compressed Size:", 0, 1040);
    add("Uncompressed Size:", 0, 1041);
    add("Contains :", 1060, 1059);
    add("Encrypted:", 0, kEncryptedId);
    layout->addWidget(Line(this, 1061), row++, 0, 1, 2);
    add("Compression Ratio:", 1052, 1042);
    add("CRC32:", 1054, 1045);
    layout->addWidget(Line(this, 1062), row++, 0, 1, 2);
    add("Modification Date:", 1056, 1046);
    add("External Attributes:", 1057, 1047);
    auto* commentLabel = new QLabel(QStringLiteral("Co&mments :"), this);
    commentLabel->setObjectName(QStringLiteral("label1058"));
    layout->addWidget(commentLabel, row, 0);
    m_comment = new QLineEdit(this);
    m_comment->setObjectName(QStringLiteral("1036"));
    layout->addWidget(m_comment, row++, 1);
    // The buddy makes the caption's Alt+M shortcut move the focus to the edit.
    commentLabel->setBuddy(m_comment);

    auto* ok = new CFlatButton(QStringLiteral("&OK"), 1, this);
    ok->SetIcons(OpsIcon(141), OpsIcon(141), CFlatButton::iconLeft);
    ok->setDefault(true);
    ok->setMinimumSize(80, 28);
    auto* cancel = new CFlatButton(QStringLiteral("&Cancel"), 2, this);
    cancel->SetIcons(OpsIcon(172), OpsIcon(172), CFlatButton::iconLeft);
    cancel->setMinimumSize(80, 28);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons, row, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    connect(ok, &QPushButton::clicked, this, &CPropertiesDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CPropertiesDialog::reject);
    setMinimumWidth(360);
}

// Finds only QLabel children, so the comment edit (1036) is not reachable here; null for a number
// that has no label.
QLabel* CPropertiesDialog::Value(int id) const
{
    return findChild<QLabel*>(QString::number(id));
}

// Copies the public fields into the controls, picks the layout and then runs the modal loop.
// Visibility is set in both directions, so one dialog can be run again with the other layout.
int CPropertiesDialog::exec()
{
    // Each number here must belong to a label made in the constructor, since the loop uses Value's
    // result without a null check.
    const std::pair<int, const std::string*> fields[] = {
        {1003, &name},         {1037, &type},          {1040, &compressedSize},   {1041, &uncompressedSize},
        {1042, &ratio},        {1045, &crc},           {1046, &modificationDate}, {1047, &externalAttributes},
        {1059, &contains},     {kEncryptedId, &encrypted},
    };
    for (const auto& [id, text] : fields)
        Value(id)->setText(QString::fromStdString(*text));
    const int fileOnly[] = {1042, 1045, 1046, 1047};
    for (int id : fileOnly)
        Value(id)->setVisible(!folderLayout);
    for (int id : {1052, 1054, 1056, 1057, 1058})
        findChild<QLabel*>(QStringLiteral("label%1").arg(id))->setVisible(!folderLayout);
    for (int id : {1061, 1062})
        findChild<QFrame*>(QString::number(id))->setVisible(!folderLayout);
    m_comment->setVisible(!folderLayout);
    Value(1059)->setVisible(folderLayout);
    findChild<QLabel*>(QStringLiteral("label1060"))->setVisible(folderLayout);
    if (!folderLayout) {
        // The limit has to be raised before the text is set: QLineEdit starts at 32767 characters
        // and cuts a longer text on setText.
        m_comment->setMaxLength(65535);
        m_comment->setText(QString::fromStdString(comment));
        m_comment->setReadOnly(commentReadOnly);
    }
    setWindowTitle(QString::fromStdString(caption));
    FitCaption(*this);
    // The comment is what can be changed here; a folder has none, so OK takes the focus then.
    if (!folderLayout)
        m_comment->setFocus();
    if (!icon.isNull())
        m_icon->setPixmap(icon.pixmap(32, 32));
    return QDialog::exec();
}

// The comment is copied back only on this path, so Cancel leaves the caller's string as it was.
void CPropertiesDialog::accept()
{
    comment = m_comment->text().toStdString();
    QDialog::accept();
}

QString CPropertiesDialog::FieldText(int id) const
{
    if (id == 1036)
        return m_comment->text();
    QLabel* value = Value(id);
    return value ? value->text() : QString();
}

// Asks isHidden rather than isVisible, because isVisible is false for every child while the dialog
// itself is not on screen. An unknown number counts as not visible.
bool CPropertiesDialog::FieldVisible(int id) const
{
    if (id == 1036)
        return !m_comment->isHidden();
    QLabel* value = Value(id);
    return value && !value->isHidden();
}
