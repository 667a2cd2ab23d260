// Download-time calculator: the table for small, 256 MiB and 5 GiB files (days kept), Browse, Calculate
// and the speed checks, and the exported page with an escaped file name and an edited size text.
#include "AppFixture.h"
#include "OpFixture.h"

#include "DownloadTime.h"
#include "FlatButton.h"
#include "TimeToGetDialog.h"

#include <QLineEdit>
#include <QTableWidget>

// Works the download-time dialog through its fields and actions, with a ScriptedSeam collecting
// messages and save requests in place of real boxes. Choosing a file, by SetFile() or Browse(),
// records its size and fills the table of times for eight fixed speeds. Calculate() then combines
// that size with the typed speed into one result, and ExportHtml() writes the table as a page. The
// cases hold the dialog to one rule above all: a result stays visible only while the file and
// speed it was worked out from are unchanged.
class ToolTimeToGetTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A file of size bytes (sparse, so gigabytes cost nothing).
    QString MakeFile(const QString& name, qint64 size)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // Resizing extends the file without writing its contents. On failure the null string lets
        // the caller stop at an isEmpty() check.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            return QString();
        return path;
    }
    // Needs an item in every cell, since item() returns null for an unset one. The times column
    // therefore has to hold empty items even before a file is chosen.
    static QStringList Column(const CTimeToGetDialog& dlg, int column)
    {
        QStringList cells;
        for (int r = 0; r < dlg.Grid()->rowCount(); ++r)
            cells << dlg.Grid()->item(r, column)->text();
        return cells;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void tableBeforeAnyFile()
    {
        ScriptedSeam seam;
        CTimeToGetDialog dlg(seam);
        QCOMPARE(dlg.windowTitle(), QString("Rare Ve Vez!!!"));
        QCOMPARE(Column(dlg, 0), (QStringList{"9600 bps", "14.4 Kbps", "28.8 Kbps", "33.6 Kbps", "56 Kbps",
                                              "ISDN (64 Kbps)", "ISDN (128 Kbps)", "ASDL (640 Kbps)"}));
        QCOMPARE(Column(dlg, 1), QStringList(8, QString()));
        QCOMPARE(dlg.SpeedEdit()->text(), QString("28800"));
        // -1 stands for no file, because 0 is a valid size: the "empty" row of speedTable gets
        // real times of 00:00:00.
        QCOMPARE(dlg.FileSize(), qint64(-1));

        // Nothing chosen yet: both actions say so, and Export asks for no file.
        dlg.Calculate();
        dlg.ExportHtml();
        // Two copies of the text, one from Calculate and one from ExportHtml.
        QCOMPARE(seam.Texts(), std::vector<std::string>(2, "Please choose a file first."));
        QVERIFY(seam.saveRequests.empty());
    }

    void everyButtonShowsItsPicture()
    {
        ScriptedSeam seam;
        CTimeToGetDialog dlg(seam);
        // QIcon has no comparison of its own, so the pictures are rendered at 16 by 16 and
        // compared as images.
        const auto image = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
        // QMap keeps its keys sorted, so the check of the IDs below does not depend on the order
        // in which the buttons are found.
        QMap<int, QImage> shown;
        for (const CFlatButton* button : dlg.findChildren<CFlatButton*>()) {
            QVERIFY2(!button->NormalIcon().isNull(), qPrintable(button->text()));
            shown[button->Id()] = image(button->NormalIcon());
            QVERIFY2(!shown[button->Id()].isNull(), qPrintable(button->text()));
        }
        QCOMPARE(shown.keys(), (QList<int>{1, 1002, 1004, 1007}));
        QCOMPARE(shown[1], image(OpsIcon(141))); // OK: the OK picture of every dialog
        QVERIFY(shown[1002] != shown[1004] && shown[1002] != shown[1] && shown[1004] != shown[1]);
    }

    void speedTable_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QStringList>("times");
        QTest::newRow("empty") << qint64(0) << "0 bytes" << QStringList(8, "00:00:00");
        // 1200 bytes are 9600 bits, exactly one second at 9600 bps. At 14400 bps it is 0.67 s,
        // shown as 00:00:00, so fractions are cut off and not rounded.
        QTest::newRow("one second at 9600") << qint64(1200) << "1.17 KB"
                                            << (QStringList{"00:00:01"} + QStringList(7, "00:00:00"));
        // 2^28 bytes are 2147483648 bits, one more than a signed 32-bit integer holds. At 9600 bps
        // that is 223696 s: 2 days (172800 s) and 50896 s, which is 14:08:16.
        QTest::newRow("256 MiB") << (qint64(1) << 28) << "256 MB"
                                 << QStringList{"2 days 14:08:16", "1 day 17:25:30", "20:42:45", "17:45:13",
                                                "10:39:07", "09:19:14", "04:39:37", "00:55:55"};
        // 42949672960 bits, beyond 32 bits altogether. At 9600 bps this gives 4473924 s, or 51
        // days and 67524 s (18:45:24); at 640000 bps 67108 s, with no day part.
        QTest::newRow("5 GiB") << (qint64(5) << 30) << "5.00 GB"
                               << QStringList{"51 days 18:45:24", "34 days 12:30:16", "17 days 06:15:08",
                                              "14 days 19:04:24", "8 days 21:02:38", "7 days 18:24:48",
                                              "3 days 21:12:24", "18:38:28"};
    }
    void speedTable()
    {
        QFETCH(qint64, size);
        QFETCH(QString, sizeText);
        QFETCH(QStringList, times);
        const QString path = MakeFile(QString("size%1.bin").arg(size), size);
        QVERIFY(!path.isEmpty());
        ScriptedSeam seam;
        CTimeToGetDialog dlg(seam);
        dlg.SetFile(path);
        QCOMPARE(dlg.FileNameEdit()->text(), path);
        QCOMPARE(dlg.SizeEdit()->text(), sizeText);
        QCOMPARE(Column(dlg, 1), times);

        // A typed speed of a tenth of the size in bits takes ten seconds.
        if (size > 0) {
            // An empty file is left out because its speed would be 0, which Calculate refuses. For
            // 5 GiB the speed is 4294967296, just past an unsigned 32-bit integer, so the field
            // must accept more than that.
            dlg.SpeedEdit()->setText(QString::number(size * 8 / 10));
            dlg.Calculate();
            QCOMPARE(dlg.ResultEdit()->text(), QString("00:00:10"));
        }
        QVERIFY(seam.messages.empty());
    }

    void browseThenCalculateAndTheSpeedChecks()
    {
        const QString path = MakeFile("day.bin", qint64(86400) * 1000); // a day and more at 8000 bps
        RecordedUser user;
        // Only one path is queued, so the second Browse() finds none and counts as cancelled.
        user.paths.push_back(path.toStdString());
        ScriptedSeam seam;
        CTimeToGetDialog dlg(seam);
        dlg.Browse();
        QCOMPARE(user.dialogTitles, std::vector<std::string>{"Open"});
        QCOMPARE(dlg.FileSize(), qint64(86400) * 1000);
        dlg.Browse(); // cancelled: all stays
        QCOMPARE(dlg.FileNameEdit()->text(), path);

        dlg.SpeedEdit()->setText("8000");
        dlg.Calculate();
        // 86400000 bytes are 691200000 bits; at 8000 bps that is 86400 s, exactly one day.
        QCOMPARE(dlg.ResultEdit()->text(), QString("1 day 00:00:00"));

        dlg.SpeedEdit()->setText("0");
        dlg.Calculate();
        dlg.SpeedEdit()->clear();
        dlg.Calculate();
        // The two failures are told apart: "0" is an integer but no usable speed, while an empty
        // field is not an integer at all.
        QCOMPARE(seam.Texts(), (std::vector<std::string>{"Check if you write speed correctly, Please",
                                                         "Please enter an integer."}));
        // No result stands for a speed that is not on screen.
        QCOMPARE(dlg.ResultEdit()->text(), QString());
        dlg.SpeedEdit()->setText("8000");
        dlg.Calculate();
        QCOMPARE(dlg.ResultEdit()->text(), QString("1 day 00:00:00"));
        dlg.SpeedEdit()->setText("80000"); // typed, not yet calculated
        QCOMPARE(dlg.ResultEdit()->text(), QString());
        dlg.Calculate();
        // Ten times the speed: 8640 s, or 2 hours and 24 minutes.
        QCOMPARE(dlg.ResultEdit()->text(), QString("02:24:00"));

        // A file that cannot be read: the path shows, the table keeps its values, the result goes, and a
        // calculation asks for a file rather than using the one before.
        const QString before = dlg.Grid()->item(0, 1)->text();
        dlg.SetFile(m_dir.filePath("gone.bin"));
        // The two speed messages from before plus one for the unreadable file.
        QCOMPARE(seam.messages.size(), size_t(3));
        QVERIFY(seam.messages.back().text.find("gone.bin") != std::string::npos);
        QCOMPARE(dlg.FileNameEdit()->text(), m_dir.filePath("gone.bin"));
        QCOMPARE(dlg.Grid()->item(0, 1)->text(), before);
        QCOMPARE(dlg.ResultEdit()->text(), QString());
        dlg.Calculate();
        QCOMPARE(seam.Texts().back(), std::string("Please choose a file first."));
        QCOMPARE(dlg.ResultEdit()->text(), QString());

        // A new file: the result of the old one goes until calculated again.
        dlg.SetFile(path);
        dlg.Calculate();
        QVERIFY(!dlg.ResultEdit()->text().isEmpty());
        dlg.SetFile(MakeFile("small.bin", 8000));
        // The speed text has not changed here; the new size alone is enough to clear the result.
        QCOMPARE(dlg.ResultEdit()->text(), QString());
    }

    void okChecksTheSpeedAndStaysOpen()
    {
        ScriptedSeam seam;
        CTimeToGetDialog dlg(seam);
        dlg.show();
        dlg.SpeedEdit()->clear();
        dlg.accept();
        QVERIFY(dlg.isVisible());
        // No file is chosen, yet the complaint is about the speed, so accept() does not ask for a
        // file first.
        QCOMPARE(seam.Texts(), std::vector<std::string>{"Please enter an integer."});
        dlg.reject(); // Escape ends it without the check
        QVERIFY(!dlg.isVisible());
        QCOMPARE(seam.messages.size(), size_t(1));
    }

    void exportWritesThePageWithEscapedPathAndEditedSize()
    {
        // The name holds all four characters that the page must escape. File systems that forbid
        // them, as on Windows, make MakeFile return an empty string and the check below fail.
        const QString path = MakeFile("a<b>&\"c\".bin", qint64(1) << 28);
        QVERIFY(!path.isEmpty());
        ScriptedSeam seam;
        CTimeToGetDialog dlg(seam);
        dlg.SetFile(path);
        // The export takes the text in the field and not the computed "256 MB", so typed markup
        // has to be escaped as well.
        dlg.SizeEdit()->setText("big <i>file</i>");
        const QString out = m_dir.filePath("list.htm");
        QVERIFY(WriteFile(out, QByteArray(5000, 'x'))); // an existing file is emptied first
        seam.savePaths.push_back(out.toStdString());
        dlg.ExportHtml();
        QCOMPARE(seam.saveRequests.size(), size_t(1));
        QCOMPARE(seam.saveRequests[0].defaultExtension, std::string("htm"));
        QCOMPARE(seam.saveRequests[0].initialName, std::string("list"));
        QCOMPARE(seam.saveRequests[0].filter, std::string("htm Files (*.htm)|*.htm|"));

        const QByteArray page = ReadFile(out);
        SpeedTimes times = SpeedTableTimes(uint64_t(1) << 28);
        // The raw path and size text go in, so the escaping is done by BuildDownloadTimePage. This
        // comparison shows that the dialog passes the right values, while the literal checks below
        // pin the markup itself.
        QCOMPARE(page, QByteArray::fromStdString(
                           BuildDownloadTimePage(path.toStdString(), "big <i>file</i>", times)));
        const QByteArray escapedPath = (m_dir.path() + "/a&lt;b&gt;&amp;&quot;c&quot;.bin").toUtf8();
        QVERIFY(page.contains("<title>" + escapedPath + " - big &lt;i&gt;file&lt;/i&gt;</title>"));
        QVERIFY(page.contains("<b> File : </b>" + escapedPath + " - big &lt;i&gt;file&lt;/i&gt;<hr>"));
        QVERIFY(page.contains("9600 bps</font></center></td><td><center><font size=\"2\">2 days 14:08:16</font>"));
        QVERIFY(page.contains("ASDL (640 Kbps)</font></center></td><td><center><font size=\"2\">00:55:55</font>"));
        QCOMPARE(page.count("<tr><td nowrap"), 8);
        // The whole page is a single line, and the typed tag must not appear unescaped anywhere in
        // it.
        QVERIFY(!page.contains('\n') && !page.contains("<i>file"));
        QVERIFY(seam.messages.empty());

        // A page that cannot be written: the file error, naming the file.
        const QString bad = m_dir.filePath("no/such/folder/list.htm");
        // Opening a file for writing does not create missing folders, so this path fails.
        seam.savePaths.push_back(bad.toStdString());
        dlg.ExportHtml();
        QCOMPARE(seam.messages.size(), size_t(1));
        QVERIFY(seam.messages[0].text.find(bad.toStdString()) != std::string::npos);
    }
};

static RegisterViewTest<ToolTimeToGetTest> registered;

#include "ToolTimeToGetTest.moc"
