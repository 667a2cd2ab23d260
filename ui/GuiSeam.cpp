// CGuiSeam: message boxes, file dialogs and desktop opening for the core's questions.
#include "GuiSeam.h"

#include "CaptionWidth.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QStringList>

#include <algorithm>

namespace {

QMessageBox::Icon QtIcon(int icon)
{
    switch (icon) {
    case CUserSeam::iconStop:
        return QMessageBox::Critical;
    case CUserSeam::iconQuestion:
        return QMessageBox::Question;
    case CUserSeam::iconInformation:
        return QMessageBox::Information;
    case CUserSeam::iconWarning:
    case CUserSeam::iconExclamation:
    default:
        return QMessageBox::Warning;
    }
}

QMessageBox::StandardButtons QtButtons(int buttons)
{
    switch (CUserSeam::ButtonSet(buttons)) {
    case CUserSeam::buttonsOkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case CUserSeam::buttonsYesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case CUserSeam::buttonsYesAllNoCancel:
        return QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

// The declining button of a set, which defaultDecline makes the default; none for a lone OK.
QMessageBox::StandardButton DeclineButton(int buttons)
{
    switch (CUserSeam::ButtonSet(buttons)) {
    case CUserSeam::buttonsYesNo:
        return QMessageBox::No;
    case CUserSeam::buttonsOkCancel:
    case CUserSeam::buttonsYesAllNoCancel:
        return QMessageBox::Cancel;
    default:
        return QMessageBox::NoButton;
    }
}

int ToAnswer(int clicked, int buttons)
{
    switch (clicked) {
    case QMessageBox::Ok:
        return CUserSeam::answerOk;
    case QMessageBox::Cancel:
        return CUserSeam::answerCancel;
    case QMessageBox::Yes:
        return CUserSeam::answerYes;
    case QMessageBox::No:
        return CUserSeam::answerNo;
    case QMessageBox::YesToAll:
        return CUserSeam::answerYesToAll;
    default:
        // Closed with Escape or the window's close button: the box's "no" answer.
        switch (DeclineButton(buttons)) {
        case QMessageBox::No:
            return CUserSeam::answerNo;
        case QMessageBox::Cancel:
            return CUserSeam::answerCancel;
        default:
            return CUserSeam::answerOk;
        }
    }
}

} // namespace

void CGuiSeam::FitCaption(QMessageBox& box)
{
    // The box sizes itself whenever it shows, from its layout's minimum width; the text's line is what
    // may grow, so it takes the width the caption lacks.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label || !box.layout())
        return;
    // Never past the widest the box makes itself on this screen.
    int needed = ::CaptionWidth(box);
    if (const QScreen* screen = box.screen()) {
        const int wide = screen->availableGeometry().width();
        needed = std::min(needed, wide <= 1024 ? wide : std::min(wide - 480, 1000));
    }
    box.ensurePolished(); // the style's margins and spacings, as the box will show
    const auto layoutWidth = [&box] {
        box.layout()->activate();
        return box.layout()->totalMinimumSize().width();
    };
    if (layoutWidth() >= needed)
        return;
    // A line as wide as the caption makes the text's row the widest: what is left of that row beside the
    // text (icon, spacing, margins) comes off again.
    const int natural = label->minimumSizeHint().width();
    label->setMinimumWidth(needed);
    const int beside = layoutWidth() - needed;
    label->setMinimumWidth(std::max(natural, needed - beside));
}

CGuiSeam::Hooks& CGuiSeam::TestHooks()
{
    static Hooks hooks;
    return hooks;
}

int CGuiSeam::ShowMessage(QWidget* owner, const std::string& text, const std::string& caption, int buttons,
                          int icon)
{
    const std::string title = caption.empty() ? std::string("Kestrune") : caption;
    if (TestHooks().messageBox)
        return TestHooks().messageBox(text, title, buttons, icon);
    QMessageBox box(QtIcon(icon), QString::fromStdString(title), QString::fromStdString(text), QtButtons(buttons),
                    owner);
    // Messages carry entry names and paths from the archive: never read as rich text (tags, images, links).
    box.setTextFormat(Qt::PlainText);
    FitCaption(box);
    if (buttons & CUserSeam::defaultDecline)
        box.setDefaultButton(DeclineButton(buttons));
    return ToAnswer(box.exec(), buttons);
}

namespace {

CGuiSeam::PasswordAsker& Asker()
{
    static CGuiSeam::PasswordAsker asker;
    return asker;
}

} // namespace

void CGuiSeam::SetPasswordAsker(PasswordAsker asker) { Asker() = std::move(asker); }

bool CGuiSeam::AskArchivePassword(const std::string& path, bool afterWrong, std::string& password)
{
    return Asker() && Asker()(m_owner, path, afterWrong, password);
}

int CGuiSeam::MessageBox(const std::string& text, const std::string& caption, int buttons, int icon)
{
    return ShowMessage(m_owner, text, caption, buttons, icon);
}

QString CGuiSeam::QtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Qt reads the patterns from the last parentheses; the dialogs hide that part again
        // (HideNameFilterDetails), so the display name shows exactly as given.
        filters << name + " (" + patterns + ")";
    }
    return filters.join(";;");
}

std::string CGuiSeam::SaveFileDialog(const std::string& title, const std::string& defaultExtension,
                                     const std::string& initialName, const std::string& filter)
{
    if (TestHooks().fileDialog)
        return TestHooks().fileDialog(title, filter);

    QFileDialog dialog(m_owner, QString::fromStdString(title), QString(), QtFilter(filter));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension));
    dialog.selectFile(QString::fromStdString(initialName));
    // Qt asks before replacing an existing file; a new file is confirmed below, as the dialog asks for both.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        // The default suffix is already added by the dialog when the typed name has none.
        const QString path = dialog.selectedFiles().first();
        if (QFileInfo::exists(path))
            return path.toStdString();
        const std::string question =
            path.toStdString() + "\nThis file does not exist.\nDo you want to create the file?";
        if (ShowMessage(&dialog, question, title, buttonsYesNo, iconWarning) == answerYes)
            return path.toStdString();
    }
}

std::string CGuiSeam::OpenFileDialog(const std::string& title, const std::string& filter)
{
    if (TestHooks().fileDialog)
        return TestHooks().fileDialog(title, filter);

    QFileDialog dialog(m_owner, QString::fromStdString(title), QString(), QtFilter(filter));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first().toStdString();
}

bool CGuiSeam::OpenUrl(const QUrl& url)
{
    if (TestHooks().openUrl)
        return TestHooks().openUrl(url);
    return QDesktopServices::openUrl(url);
}

bool CGuiSeam::OpenProgress(const std::string& path, uint64_t done, uint64_t total)
{
    if (total == 0) {
        m_openProgress.reset();
        return true;
    }
    constexpr int kSteps = 1000;
    if (!m_openProgress) {
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        m_openProgress = std::make_unique<QProgressDialog>(QStringLiteral("Reading %1...").arg(name),
                                                           QStringLiteral("Cancel"), 0, kSteps, m_owner);
        m_openProgress->setWindowTitle(QStringLiteral("Kestrune"));
        m_openProgress->setWindowModality(Qt::WindowModal);
        m_openProgress->setMinimumDuration(500);
        m_openProgress->setAutoClose(false);
        m_openProgress->setAutoReset(false);
    }
    // A window-modal dialog handles the window's events on each step: the window is redrawn, and Cancel heard.
    m_openProgress->setValue(static_cast<int>(std::min<uint64_t>(done, total) * kSteps / total));
    return !m_openProgress->wasCanceled();
}
