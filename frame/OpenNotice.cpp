// COpenNotice: an open's notices about the archive, said once per open in the status bar and a message box.
#include "OpenNotice.h"

#include "KestruneDoc.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

std::string COpenNotice::Text(const std::vector<std::string>& notices)
{
    std::string text;
    for (const std::string& line : notices)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

void COpenNotice::Show(CKestruneDoc& doc, QLabel* messagePane, QWidget* owner)
{
    // hintArchiveChanged also follows every change of an open archive: only a new open is said. With no
    // archive shown the pane says nothing of the last one.
    const bool open = doc.Root() != nullptr;
    if (open && doc.OpenCount() == m_shownOpen)
        return;
    const std::string text = open ? Text(doc.OpenNotices()) : std::string();
    if (messagePane) {
        QString line = text.empty() ? QStringLiteral("Ready") : QString::fromStdString(text);
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        messagePane->setText(line);
        messagePane->setToolTip(QString::fromStdString(text));
    }
    if (!open)
        return;
    m_shownOpen = doc.OpenCount();
    if (text.empty())
        return;
    // Only while this document's archive is the one that was opened: a later open says its own.
    CKestruneDoc* shown = &doc;
    const unsigned openCount = m_shownOpen;
    QTimer::singleShot(0, owner, [shown, openCount, text] {
        if (shown->OpenCount() == openCount && shown->Root())
            shown->Seam().MessageBox(text, {}, CUserSeam::buttonsOk, CUserSeam::iconWarning);
    });
}
