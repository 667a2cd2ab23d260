// Favourites: the stored value's bytes in the profile (first use, a 300-character path, duplicates, a
// malformed value), the dialog's Open, Delete and Cancel, and Add to Favorites from the operations bar.
#include "AppFixture.h"
#include "OpFixture.h"

#include "BarOperation.h"
#include "CommandIds.h"
#include "FavouritesDlg.h"
#include "FavouritesDlgHost.h"
#include "FavouritesValue.h"
#include "MainFrame.h"

#include <QToolButton>
#include <QTreeWidget>

// Runs the favourites dialog and the operations bar against a temporary settings profile and
// compares the bytes they leave under "Settings/Favo". init() empties the settings before each
// case, so a case either starts from a missing value or seeds one with Store(). The dialog loads
// its list on construction and writes it back when it is destroyed. That is why the cases hold it
// in an inner block and read StoredValue() after the block ends. The last case goes through a
// whole application instead, with prompts recorded and modal dialogs answered by callbacks.
class ToolFavouritesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_archives[2];

    // A missing key gives an empty array, which differs from a stored empty list of two zero
    // bytes.
    static QByteArray StoredValue() { return QSettings().value("Settings/Favo").toByteArray(); }
    static void Store(const QByteArray& bytes)
    {
        QSettings settings;
        settings.setValue("Settings/Favo", bytes);
        // Pushes the seeded value out at once instead of leaving it to a later automatic sync.
        settings.sync();
    }
    // Expected values come from EncodeFavourites itself, so a change of format would pass these
    // comparisons. The literal bytes in the first two cases are what pin the format.
    static QByteArray Bytes(const std::vector<std::string>& paths)
    {
        const std::vector<uint8_t> bytes = EncodeFavourites(paths);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    // Reads the visible rows, as opposed to dlg.Paths(), so a list that is loaded but not shown
    // would be noticed.
    static QStringList Rows(const CFavouritesDlg& dlg)
    {
        QStringList rows;
        for (int i = 0; i < dlg.List()->topLevelItemCount(); ++i)
            rows << dlg.List()->topLevelItem(i)->text(0);
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to come before the first case, because init() clears the default QSettings and must
        // hit the temporary profile, not the user's own.
        UseTemporaryProfile(m_dir);
        for (int i = 0; i < 2; ++i) {
            m_archives[i] = m_dir.filePath(QString("fav%1.zip").arg(i));
            QVERIFY(MakeSampleArchive(m_archives[i]));
        }
    }
    void init() { QSettings().clear(); }

    void firstUseStoresAnEmptyList()
    {
        {
            CFavouritesDlg dlg(nullptr);
            dlg.show();
            QCOMPARE(dlg.windowTitle(), QString("My Favourites"));
            QCOMPARE(dlg.List()->headerItem()->text(0), QString("My favourites list"));
            QCOMPARE(dlg.List()->columnWidth(0), 320);
            QCOMPARE(dlg.List()->topLevelItemCount(), 0);
            dlg.CancelButton()->click();
        }
        // The length is given because a plain literal would end at its first zero byte. Cancel
        // still stores the list, here as a 16-bit count of 0.
        QCOMPARE(StoredValue(), QByteArray("\x00\x00", 2));
    }

    void pathsRoundTripThroughTheProfile()
    {
        // One slash and 299 letters make 300 characters, too many for a one-byte length. 300 is
        // 0x012C, stored low byte first as 2C 01 after the FF marker.
        const std::string longPath = "/" + std::string(299, 'p');
        // The repeated path shows that duplicates and their order are kept, and the last one
        // carries non-ASCII UTF-8.
        const std::vector<std::string> paths = {"/a/one.zip", longPath, "/a/one.zip", "/b/ünï.zip"};
        {
            CFavouritesDlg dlg(nullptr); // never shown: still stored when it goes
            for (const std::string& path : paths)
                dlg.AddPath(path);
        }
        const QByteArray stored = StoredValue();
        QCOMPARE(stored, Bytes(paths));
        // count 4, "/a/one.zip" with its one-byte length, then the long path's FF 2C 01 prefix.
        QCOMPARE(stored.left(2), QByteArray("\x04\x00", 2));
        // Offset 13 skips the 2 count bytes, 1 length byte and the 10 characters of "/a/one.zip".
        QCOMPARE(stored.mid(2 + 1 + 10, 3), QByteArray("\xFF\x2C\x01", 3));

        CFavouritesDlg dlg(nullptr);
        QCOMPARE(dlg.Paths(), paths);
        dlg.show();
        QStringList expected;
        for (const std::string& path : paths)
            expected << QString::fromStdString(path);
        QCOMPARE(Rows(dlg), expected);
    }

    void malformedValueKeepsWhatWasReadBeforeTheFault()
    {
        // Three strings announced, one whole, the second cut short.
        Store(QByteArray("\x03\x00\x05/a.zi" "\x09/b", 11));
        {
            CFavouritesDlg dlg(nullptr);
            QCOMPARE(dlg.Paths(), std::vector<std::string>{"/a.zi"});
        }
        // Closing the dialog rewrites the value with a count of 1, so the broken tail does not
        // survive in the profile.
        QCOMPARE(StoredValue(), Bytes({"/a.zi"}));

        Store(QByteArray("\x07", 1)); // not even a count
        CFavouritesDlg dlg(nullptr);
        QVERIFY(dlg.Paths().empty());
    }

    void deleteTheSecondOfThreeThenCancel()
    {
        Store(Bytes({"/1.zip", "/2.zip", "/3.zip"}));
        {
            CFavouritesDlg dlg(nullptr);
            dlg.show();
            dlg.DeleteButton()->click(); // nothing selected: nothing happens
            QCOMPARE(Rows(dlg).size(), 3);
            dlg.List()->topLevelItem(1)->setSelected(true);
            dlg.DeleteButton()->click();
            QVERIFY(dlg.isVisible());
            QCOMPARE(Rows(dlg), (QStringList{"/1.zip", "/3.zip"}));
            dlg.CancelButton()->click();
        }
        // Cancel does not roll back: the row removed by Delete is gone from the stored value too.
        QCOMPARE(StoredValue(), Bytes({"/1.zip", "/3.zip"}));
    }

    void openTakesTheSelectedRowOrJustCloses()
    {
        Store(Bytes({"/1.zip", "/gone.zip"}));
        std::vector<std::string> opened;
        auto open = [&](const std::string& path) {
            opened.push_back(path);
            return false; // as for a file that has been deleted: the list keeps it
        };
        {
            CFavouritesDlg dlg(open);
            dlg.show();
            // With no row selected, Open accepts and closes the dialog without calling the
            // callback.
            dlg.OpenButton()->click();
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(opened.empty());
        }
        {
            CFavouritesDlg dlg(open);
            dlg.show();
            dlg.List()->topLevelItem(1)->setSelected(true);
            dlg.OpenButton()->click();
            QVERIFY(!dlg.isVisible());
        }
        // One call in total, from the second dialog, with the path of row 1.
        QCOMPARE(opened, std::vector<std::string>{"/gone.zip"});
        QCOMPARE(StoredValue(), Bytes({"/1.zip", "/gone.zip"}));
    }

    void theWindowAddsAndOpensFavourites()
    {
        RecordedUser user; // the confirmation is answered OK
        EnableSplash(false);
        CKestruneApp app;
        QVERIFY(app.InitInstance({"-Embedding", m_archives[0]}));
        CBarOperation* bar = app.MainFrame()->OperationsBar();
        app.MainFrame()->SetActiveView(bar);
        QToolButton* add = bar->Buttons(0)[1];
        QCOMPARE(add->text(), QString("Add to Favorites"));
        add->click();
        add->click(); // twice: two identical rows
        QCOMPARE(user.boxes.size(), size_t(2));
        QCOMPARE(user.boxes[0].text, std::string("Do you really want to add this archive to favourites list?"));
        const std::string first = m_archives[0].toStdString();
        // The value is already in the profile when each click returns. The archive given on the
        // command line is the one recorded.
        QCOMPARE(StoredValue(), Bytes({first, first}));

        // Favorites: the dialog opens the chosen archive as the document.
        Store(Bytes({first, m_archives[1].toStdString()}));
        // Set up before the click, since a modal dialog keeps click() from returning until
        // something closes it.
        WhenModal<CFavouritesDlg>([](CFavouritesDlg* dlg) {
            dlg->List()->topLevelItem(1)->setSelected(true);
            dlg->OpenButton()->click();
        });
        bar->Buttons(0)[0]->click();
        QCOMPARE(app.Document().ArchivePath(), m_archives[1].toStdString());
        QVERIFY(app.Document().Root());
        QCOMPARE(app.RecentFiles().first(), m_archives[1]);
        QCOMPARE(StoredValue(), Bytes({first, m_archives[1].toStdString()}));

        // A favourite whose file has gone: the error is shown and the entry stays in the list.
        const std::string gone = m_dir.filePath("gone.zip").toStdString();
        Store(Bytes({gone}));
        // Drops the two confirmations from above, so the count of 1 below covers the failed open
        // alone.
        user.boxes.clear();
        WhenModal<CFavouritesDlg>([](CFavouritesDlg* dlg) {
            dlg->List()->topLevelItem(0)->setSelected(true);
            dlg->OpenButton()->click();
        });
        bar->Buttons(0)[0]->click();
        QCOMPARE(user.boxes.size(), size_t(1));
        QVERIFY(user.boxes[0].text.find("gone.zip") != std::string::npos ||
                user.boxes[0].text == "CANN'T OPEN FILE");
        QCOMPARE(StoredValue(), Bytes({gone}));
        // A failed open leaves the recent files as they were, with the last archive that did open
        // still first.
        QCOMPARE(app.RecentFiles().first(), m_archives[1]);
    }
};

static RegisterViewTest<ToolFavouritesTest> registered;

#include "ToolFavouritesTest.moc"
