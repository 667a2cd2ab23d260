// CNameEncodingChoice: the question for a character set, the reopening, and the kept choices in the profile.
#include "NameEncodingChoice.h"

#include "GuiSeam.h"
#include "KestruneDoc.h"
#include "NameEncoding.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QSettings>
#include <QUrl>

namespace {

const char* const kSection = "Name Encodings";

// Paths hold '/', which QSettings reads as a group separator; the key is the path percent-encoded.
QString KeyFor(const QString& archivePath)
{
    const QString absolute = QFileInfo(archivePath).absoluteFilePath();
    return QString::fromLatin1(QUrl::toPercentEncoding(absolute));
}

bool AskWithDialog(QWidget* parent, const QStringList& choices, const QString& current, QString& chosen)
{
    const std::unique_ptr<QInputDialog> dialog = CNameEncodingChoice::Question(parent, choices, current);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    chosen = dialog->textValue();
    return true;
}

} // namespace

std::unique_ptr<QInputDialog> CNameEncodingChoice::Question(QWidget* parent, const QStringList& choices,
                                                            const QString& current)
{
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setWindowTitle(QStringLiteral("Kestrune"));
    dialog->setLabelText(QStringLiteral("Character &set of the names in this archive:"));
    dialog->setComboBoxItems(choices);
    const int at = std::max<int>(0, int(choices.indexOf(current)));
    if (at < choices.size())
        dialog->setTextValue(choices.at(at));
    dialog->setComboBoxEditable(true); // any name iconv knows may be typed
    // Qt's own button texts, with their Alt+letter keys on every desktop.
    dialog->setOkButtonText(QStringLiteral("&OK"));
    dialog->setCancelButtonText(QStringLiteral("&Cancel"));
    return dialog;
}

QString CNameEncodingChoice::AutomaticText() { return QStringLiteral("Automatic (UTF-8 or code page 437)"); }

QStringList CNameEncodingChoice::CommonEncodings()
{
    return {AutomaticText(), "CP866",      "CP1251",    "KOI8-R",      "SHIFT_JIS", "CP932", "EUC-JP",
            "GBK",           "BIG5",       "EUC-KR",    "CP850",       "CP852",     "CP1250", "CP1252",
            "ISO-8859-1",    "ISO-8859-2", "CP1253",    "CP1254",      "CP1255",    "CP1256", "CP874"};
}

QString CNameEncodingChoice::Remembered(const QString& archivePath)
{
    QSettings settings;
    settings.beginGroup(kSection);
    return settings.value(KeyFor(archivePath)).toString();
}

void CNameEncodingChoice::Remember(const QString& archivePath, const QString& encoding)
{
    QSettings settings;
    settings.beginGroup(kSection);
    if (encoding.isEmpty()) settings.remove(KeyFor(archivePath));
    else settings.setValue(KeyFor(archivePath), encoding);
}

void CNameEncodingChoice::Install(CKestruneDoc& doc)
{
    doc.EngineToChange().SetNameCharsetChooser([](const std::string& path) -> std::shared_ptr<const NameCharset> {
        const QString encoding = Remembered(QString::fromStdString(path));
        // A kept name iconv no longer knows reads as if nothing were kept.
        return encoding.isEmpty() ? nullptr : NameCharset::Make(encoding.toStdString());
    });
}

CNameEncodingChoice::AskFunction& CNameEncodingChoice::AskHook()
{
    static AskFunction hook;
    return hook;
}

bool CNameEncodingChoice::Reopen(CKestruneDoc& doc, QWidget* parent)
{
    if (!doc.Root()) return false;
    const QString path = QString::fromStdString(doc.ArchivePath());
    const QString kept = Remembered(path);
    QString chosen;
    const AskFunction& ask = AskHook() ? AskHook() : AskFunction(AskWithDialog);
    if (!ask(parent, CommonEncodings(), kept.isEmpty() ? AutomaticText() : kept, chosen)) return false;
    chosen = chosen.trimmed();
    if (chosen == AutomaticText()) chosen.clear();
    if (!chosen.isEmpty() && !NameCharset::Make(chosen.toStdString())) {
        CGuiSeam::ShowMessage(parent, "The character set '" + chosen.toStdString() + "' is not known");
        return false;
    }
    Remember(path, chosen);
    doc.CloseArchive();
    if (!doc.OpenArchive(path.toStdString())) doc.UpdateAllViews(nullptr, hintArchiveChanged);
    return true;
}
