// CRenameDlg: the two names moved into the controls when shown and the new one back on OK.
#include "RenameDlg.h"

#include "CaptionWidth.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

CRenameDlg::CRenameDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Choose a new file name"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("From:"), this), 0, 0);
    m_from = new QLabel(this);
    m_from->setTextFormat(Qt::PlainText);
    layout->addWidget(m_from, 0, 1);
    auto* toLabel = new QLabel(QStringLiteral("&To:"), this);
    layout->addWidget(toLabel, 1, 0);
    m_to = new QLineEdit(this);
    toLabel->setBuddy(m_to);
    layout->addWidget(m_to, 1, 1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    connect(ok, &QPushButton::clicked, this, &CRenameDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Wide enough for the whole caption, which a title bar would otherwise cut.
    setMinimumWidth(std::max(240, CaptionWidth(*this)));
}

int CRenameDlg::exec()
{
    m_from->setText(QString::fromStdString(fromName));
    m_to->setText(QString::fromStdString(toName));
    m_to->selectAll();
    m_to->setFocus();
    return QDialog::exec();
}

void CRenameDlg::accept()
{
    // An untouched box gives back the name as it came in, byte for byte (a name need not be UTF-8).
    if (m_to->text() != QString::fromStdString(toName))
        toName = m_to->text().toStdString();
    QDialog::accept();
}
