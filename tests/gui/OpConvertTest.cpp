// "Convert to ZIP...": the dialog's proposal and refusals, the run in the progress dialog, and the offer to
// open the new archive, on a tar.gz made by tar.
#include "OpFixture.h"

#include "ConvertCommand.h"
#include "ConvertDlg.h"
#include "ZipEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <map>

namespace {

// Entry name -> bytes, read with a password when one is given (the error's text when it cannot be read).
std::map<std::string, std::string> ZipContents(const QString& path, const char* password = nullptr)
{
    std::map<std::string, std::string> out;
    CZipEngine engine;
    engine.Open(path.toStdString(), CZipEngine::zipOpenReadOnly);
    EntryInfo info;
    for (uint32_t i = 0; i < engine.GetEntryCount(); ++i) {
        // An entry whose info cannot be read is left out, so a comparison with an expected map
        // fails on the missing name.
        if (!engine.GetEntryInfo(i, info))
            continue;
        std::vector<uint8_t> data;
        // The password is set anew for each entry, so one used for an encrypted entry is not left
        // standing for a plain one after it.
        engine.SetPassword(info.IsEncrypted() ? password : nullptr);
        try {
            // A folder is not extracted and maps to an empty string. A file whose extraction
            // returns false maps to the same empty string, with partial bytes dropped, so only a
            // file that should hold data can show that failure.
            if (!info.isFolder && !engine.ExtractEntryToMemory(i, data))
                data.clear();
            out[info.fileName] = std::string(data.begin(), data.end());
        } catch (const std::exception& e) {
            out[info.fileName] = e.what(); // a wrong password
        }
    }
    engine.Close(CZipEngine::afterAbandon);
    return out;
}

} // namespace

class OpConvertTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made once in initTestCase and opened as the source by both tests, so a test must leave it as
    // it found it.
    QString m_tar;

    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // This also makes "docs", which WriteFile needs for a.txt. "empty" never gets a file, so
        // only a folder entry of its own can carry it through the conversion.
        QDir(m_dir.path()).mkpath(QStringLiteral("src/docs/empty"));
        QVERIFY(WriteFile(Path(QStringLiteral("src/docs/a.txt")), "alpha"));
        QVERIFY(WriteFile(Path(QStringLiteral("src/b.txt")), "beta"));
        m_tar = Path(QStringLiteral("backup.tar.gz"));
        // The -C option makes tar store the names relative to "src". The entries are thus
        // "docs/..." and "b.txt", as the expected map below spells them.
        QCOMPARE(QProcess::execute(QStringLiteral("tar"), {QStringLiteral("czf"), m_tar, QStringLiteral("-C"),
                                                           Path(QStringLiteral("src")), QStringLiteral("docs"),
                                                           QStringLiteral("b.txt")}),
                 0);
    }

    void convertsWithPasswordAndOpensTheNewArchive()
    {
        ScriptedSeam seam;
        CKestruneDoc doc(seam);
        QVERIFY(doc.OpenArchive(m_tar.toStdString()));
        const QString zip = Path(QStringLiteral("backup.zip"));
        QString proposed;
        // Armed before RunConvertToZip, which does not return while its dialog is open; the timer
        // behind WhenModal fires inside that dialog's event loop. The captured locals outlive the
        // call.
        WhenModal<CConvertDlg>([&](CConvertDlg* dlg) {
            proposed = dlg->OutputEdit()->text();
            // The level is looked up by the item's data, 9, so the order of the list does not
            // matter.
            dlg->LevelBox()->setCurrentIndex(dlg->LevelBox()->findData(9));
            dlg->EncryptBox()->setChecked(true);
            dlg->PasswordEdit()->setText(QStringLiteral("secret"));
            dlg->ConfirmEdit()->setText(QStringLiteral("secret"));
            dlg->AesBox()->setChecked(true);
            dlg->accept();
        });
        seam.answers = {CUserSeam::answerOk, CUserSeam::answerYes}; // the run's end, then "Open it now?"
        RunConvertToZip(doc, nullptr);

        QCOMPARE(proposed, zip); // beside the source, both its suffixes replaced
        const std::vector<std::string> texts = Texts(seam);
        QCOMPARE(texts.size(), size_t(2));
        QCOMPARE(texts[0], std::string("Operation done Successful,No errors"));
        QCOMPARE(texts[1], std::string("'backup.zip' is written.\n\nOpen it now?"));
        // After the Yes the document has left the tar.gz: its path is the new ZIP's and its engine
        // reads that.
        QCOMPARE(QString::fromStdString(doc.ArchivePath()), zip);
        QVERIFY(doc.Root());
        QVERIFY(!doc.Engine().IsOtherFormat());
        const std::map<std::string, std::string> expected = {
            {"docs/", ""}, {"docs/empty/", ""}, {"docs/a.txt", "alpha"}, {"b.txt", "beta"}};
        // The document lets go of the file first, because ZipContents opens it with an engine of
        // its own and the test then deletes it.
        doc.CloseArchive();
        QCOMPARE(ZipContents(zip, "secret"), expected);
        // This shows that the files really are encrypted. Stored plain, they would be read with no
        // password at all, and the map would equal the expected one.
        QVERIFY(ZipContents(zip, "wrong") != expected);
        QVERIFY(QFile::remove(zip));
    }

    // OK is refused until the output and the password can serve; an output that is there is replaced only
    // after a question, and Cancel writes nothing.
    void refusesAndAsksBeforeWriting()
    {
        ScriptedSeam seam;
        CKestruneDoc doc(seam);
        QVERIFY(doc.OpenArchive(m_tar.toStdString()));
        const QString taken = Path(QStringLiteral("taken.zip"));
        QVERIFY(WriteFile(taken, "there before"));
        QStringList refusals;
        // Starts as false, so the check below also fails when the dialog never appeared.
        bool stillOpen = false;
        WhenModal<CConvertDlg>([&](CConvertDlg* dlg) {
            dlg->OutputEdit()->clear();
            dlg->accept();
            refusals << dlg->Refusal();
            dlg->OutputEdit()->setText(m_dir.path());
            dlg->accept();
            refusals << dlg->Refusal();
            // The output is now acceptable apart from being there already. The password refusal
            // must come before the replace question, which is why one message is expected in the
            // end.
            dlg->OutputEdit()->setText(taken);
            dlg->EncryptBox()->setChecked(true);
            dlg->PasswordEdit()->setText(QStringLiteral("one"));
            dlg->ConfirmEdit()->setText(QStringLiteral("two"));
            dlg->accept();
            refusals << dlg->Refusal();
            // With encryption off the differing passwords no longer count, and accept() gets as
            // far as the existing file.
            dlg->EncryptBox()->setChecked(false);
            dlg->accept(); // "taken.zip exists": No keeps the dialog
            // Read before reject(), which hides the dialog in any case and lets RunConvertToZip
            // return.
            stillOpen = dlg->isVisible();
            dlg->reject();
        });
        RunConvertToZip(doc, nullptr);

        QCOMPARE(refusals.size(), 3);
        QCOMPARE(refusals[0], QString("Name the ZIP archive to write"));
        QVERIFY2(refusals[1].contains("is a folder"), qPrintable(refusals[1]));
        QCOMPARE(refusals[2], QString("The two passwords differ: type the same password twice"));
        QVERIFY(stillOpen);
        // The three refusals were read from the dialog itself; the replace question is the sole
        // message that reached the seam.
        QCOMPARE(Texts(seam), std::vector<std::string>{"'" + taken.toStdString() +
                                                       "' exists.\n\nReplace it with the converted archive?"});
        QCOMPARE(ReadFile(taken), QByteArray("there before"));
        QCOMPARE(QString::fromStdString(doc.ArchivePath()), m_tar); // the source stays open
    }
};

static RegisterViewTest<OpConvertTest> registered;

#include "OpConvertTest.moc"
