// TreeInfo bar: the folder tree and the contents list following each other, lazy sorted children,
// FindFolderNode, the tree's commands and context menu, and the comment editor round trip.
#include "ViewFixture.h"

#include "CommandIds.h"
#include "CommentView.h"
#include "ContentsModel.h"
#include "FolderTreeView.h"
#include "KestruneView.h"
#include "TreeInfoBar.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTabWidget>
#include <QTreeView>

namespace {

// Index order: 0 zeta/x.txt, 1 Alpha/, 2 mid/dump/deep.txt, 3 top.txt, 4 a/b/c.txt, 5 A/d.txt;
// a and A differ only in letter case and make one folder.
const char* const archiveScript = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for name in ['zeta/x.txt', 'Alpha/', 'mid/dump/deep.txt', 'top.txt', 'a/b/c.txt', 'A/d.txt']:
        z.writestr(name, b'' if name.endswith('/') else name.encode())
    z.comment = b'first comment'
)";

// Sees only the items that exist at the moment, so a folder that has not been expanded gives an
// empty list.
QStringList Labels(QTreeWidgetItem* item)
{
    QStringList labels;
    for (int i = 0; i < item->childCount(); ++i)
        labels << item->child(i)->text(0);
    return labels;
}

// Matches the label exactly, including case, and returns null if there is no such child. The
// parent must be expanded first, because its children do not exist before that.
QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& label)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == label)
            return item->child(i);
    return nullptr;
}

} // namespace

// Puts the contents list and the TreeInfo bar on one document without a main window, so that a
// change made through one can be read from the other. File operations end in a RecordingHost,
// which notes the call and the entry indexes. Comments are the exception: saving one really
// rewrites the archive.
class TreeInfoBarTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built once by the Python script and then only copied from, so no case can spoil it for the
    // next.
    QString m_fixture;
    QString m_path;
    // The document is constructed on this seam, so init() may replace it only once cleanup() has
    // destroyed the previous document.
    std::unique_ptr<ScriptedSeam> m_seam;
    std::unique_ptr<CKestruneDoc> m_doc;
    std::unique_ptr<CKestruneView> m_list;
    std::unique_ptr<CTreeInfoBar> m_bar;
    // Both views get its address. Assigning a new RecordingHost in init() empties the records
    // while the address stays the same.
    RecordingHost m_host;

    CFolderTreeView* Tree() const { return m_bar->TreeView(); }
    // Null while no archive is open, since the tree then has no top-level item.
    QTreeWidgetItem* RootItem() const { return Tree()->topLevelItem(0); }
    QStringList ListNames() const
    {
        QStringList names;
        for (int r = 0; r < m_list->Model()->rowCount(); ++r)
            names << m_list->Model()->index(r, 0).data().toString();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath(QStringLiteral("fixture.zip"));
        QVERIFY(MakeArchiveWithPython(m_fixture, QString::fromLatin1(archiveScript)));
    }
    void init()
    {
        // A fresh copy each time: some cases write to the archive.
        m_path = m_dir.filePath(QStringLiteral("tree.zip"));
        // QFile::copy refuses to overwrite, so the copy left by the previous case must go first.
        // In the first case there is nothing to remove, and the result is ignored.
        QFile::remove(m_path);
        QVERIFY(QFile::copy(m_fixture, m_path));
        // A copy takes over the permissions of its source; saving comments needs a writable file.
        QFile(m_path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        m_seam = std::make_unique<ScriptedSeam>();
        m_doc = std::make_unique<CKestruneDoc>(*m_seam);
        m_list = std::make_unique<CKestruneView>(*m_doc);
        m_bar = std::make_unique<CTreeInfoBar>(*m_doc);
        m_host = RecordingHost();
        m_list->SetOperationsHost(&m_host);
        m_bar->SetOperationsHost(&m_host);
    }
    // The views were built on the document, so they are destroyed before it.
    void cleanup()
    {
        m_bar.reset();
        m_list.reset();
        m_doc.reset();
    }

    void barLayout()
    {
        QCOMPARE(m_bar->objectName(), QStringLiteral("TreeInfoBar"));
        QCOMPARE(m_bar->Tabs()->count(), 2);
        QCOMPARE(m_bar->Tabs()->tabText(0), QStringLiteral("Explorer"));
        QCOMPARE(m_bar->Tabs()->tabText(1), QStringLiteral("Comments"));
        QCOMPARE(m_bar->Tabs()->currentIndex(), 0);
        QCOMPARE(m_bar->PropertiesButton()->text(), QStringLiteral("Properties"));
        QCOMPARE(m_bar->PropertiesButton()->toolTip(), QStringLiteral("Folder Properties"));
        QCOMPARE(m_bar->SaveButton()->text(), QStringLiteral("Save   "));
        QCOMPARE(m_bar->SaveButton()->toolTip(), QStringLiteral("Save Comments"));

        QList<int> sent;
        connect(m_bar.get(), &CTreeInfoBar::commandRequested, this, [&](int id) { sent << id; });
        m_bar->PropertiesButton()->trigger();
        m_bar->SaveButton()->trigger();
        // The buttons do not act themselves: each sends its command ID through the signal and
        // leaves the work to whoever is connected.
        QCOMPARE(sent, QList<int>({818, 819}));
        QCOMPARE(Tree()->topLevelItemCount(), 0); // no archive: an empty tree
    }

    void openingShowsTheRootItemAndTheRootFolder()
    {
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        QCOMPARE(Tree()->topLevelItemCount(), 1);
        QCOMPARE(RootItem()->text(0), QStringLiteral("tree.zip"));
        // The current folder is kept apart from the selection: after opening, the root is current
        // though no item is highlighted.
        QCOMPARE(Tree()->CurrentFolderItem(), RootItem());
        QVERIFY(!RootItem()->isSelected());
        QVERIFY(!RootItem()->isExpanded());
        QCOMPARE(RootItem()->childCount(), 0); // children are made when the item opens
        // By default Qt draws the expand arrow only for items that have children. As these are
        // made late, the policy has to force the arrow.
        QCOMPARE(RootItem()->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        QCOMPARE(m_doc->CurrentFolder(), m_doc->Root());
        // The list is not sorted by name: folders come first, in the order the archive first
        // mentions them, then files. "A/d.txt" adds no row because it joins "a", the spelling met
        // first.
        QCOMPARE(ListNames(), QStringList({"zeta", "Alpha", "mid", "a", "top.txt"}));
        QCOMPARE(m_bar->CommentEditor()->toPlainText(), QStringLiteral("first comment"));

        m_doc->CloseArchive();
        // The test sends the hint itself after closing, and the tree, list and editor all empty
        // themselves on it.
        m_doc->UpdateAllViews(nullptr, hintArchiveChanged);
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        QVERIFY(m_list->Model()->rowCount() == 0);
        QCOMPARE(m_bar->CommentEditor()->toPlainText(), QString());
    }

    void childrenAreMadeSortedWhenAnItemOpens()
    {
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        Tree()->expandItem(RootItem());
        // Unlike the list, the tree sorts, and it ignores case: a plain byte order would put
        // "Alpha" before "a".
        QCOMPARE(Labels(RootItem()), QStringList({"a", "Alpha", "mid", "zeta"}));
        QTreeWidgetItem* zeta = Child(RootItem(), QStringLiteral("zeta"));
        // zeta holds a file but no sub-folder, so it gets no arrow. This is settled when the item
        // is made, before anyone tries to open it.
        QCOMPARE(zeta->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
        // The merged folder lists what both spellings hold.
        Tree()->setCurrentItem(Child(RootItem(), QStringLiteral("a")));
        // "b" comes from a/b/c.txt and "d.txt" from A/d.txt.
        QCOMPARE(ListNames(), QStringList({"b", "d.txt"}));
    }

    void findFolderNodeWalksTheLabels()
    {
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        // The root item is labelled with the archive's name, which is no folder in the archive,
        // yet it must lead to the root node.
        QCOMPARE(Tree()->FindFolderNode(RootItem()), m_doc->Root());
        Tree()->expandItem(RootItem());
        QTreeWidgetItem* mid = Child(RootItem(), QStringLiteral("mid"));
        // Each level has to be opened in turn, since dump has no item until mid is expanded.
        Tree()->expandItem(mid);
        QTreeWidgetItem* dump = Child(mid, QStringLiteral("dump"));
        QVERIFY(dump);
        CFolderNode* node = Tree()->FindFolderNode(dump);
        QVERIFY(node);
        QCOMPARE(node->Name(), std::string("dump"));
        // The index is the entry's position in the archive: mid/dump/deep.txt is the third one
        // written.
        QCOMPARE(node->Files().Find("deep.txt")->index, 2);
    }

    void selectingAndClosingSetTheCurrentFolder()
    {
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        Tree()->expandItem(RootItem());
        QTreeWidgetItem* mid = Child(RootItem(), QStringLiteral("mid"));
        Tree()->setCurrentItem(mid);
        QCOMPARE(Tree()->CurrentFolderItem(), mid);
        QCOMPARE(ListNames(), QStringList({"dump"}));

        // Closing an opened item makes it current even while another item is selected.
        Tree()->collapseItem(RootItem());
        QCOMPARE(Tree()->CurrentFolderItem(), RootItem());
        // Collapsing removes the child items, so pointers to them, such as mid, must not be used
        // from here on.
        QCOMPARE(RootItem()->childCount(), 0);
        QCOMPARE(m_doc->CurrentFolder(), m_doc->Root());
        QCOMPARE(ListNames(), QStringList({"zeta", "Alpha", "mid", "a", "top.txt"}));
    }

    void enteringAFolderInTheListSelectsItInTheTree()
    {
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        // Looks the row up afresh on each call, because entering a folder replaces the rows. An
        // unknown name gives -1.
        const auto rowOf = [&](const char* name) { return static_cast<int>(ListNames().indexOf(name)); };
        m_list->OpenRow(rowOf("mid"));
        // Can only be fetched after OpenRow: the root had no children until entering the folder
        // from the list made the tree expand it.
        QTreeWidgetItem* mid = Child(RootItem(), QStringLiteral("mid"));
        QVERIFY(RootItem()->isExpanded());
        QVERIFY(mid && mid->isSelected());
        QCOMPARE(Tree()->CurrentFolderItem(), mid);
        m_list->OpenRow(rowOf("dump")); // a folder named like the path sentinel is found like any other
        QTreeWidgetItem* dump = Child(mid, QStringLiteral("dump"));
        QVERIFY(dump && dump->isSelected());
        QCOMPARE(ListNames(), QStringList({"deep.txt"}));
        QCOMPARE(Tree()->FindFolderNode(dump), m_doc->CurrentFolder());
    }

    void contextMenuAndCommands()
    {
        // Without an item there is no menu, and the result is null.
        QVERIFY(!Tree()->MakeContextMenu(nullptr));
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        std::unique_ptr<QMenu> menu = Tree()->MakeContextMenu(RootItem());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, QStringList({"Delete", "Extract...", "-", "Properties..."}));

        Tree()->expandItem(RootItem());
        Tree()->setCurrentItem(Child(RootItem(), QStringLiteral("a")));
        QVERIFY(Tree()->OnCommand(ID_ACTION_EXTRACT));
        // The folder's files first (d.txt), then its sub-folders (b/c.txt).
        QCOMPARE(m_host.lists.back(), std::vector<uint32_t>({5, 4}));
        QVERIFY(m_bar->OnCommand(ID_FOLDER_PROPERTIES));
        QCOMPARE(m_host.folder, m_doc->CurrentFolder());
        // The return value tells whether the command was handled; false means the tree did nothing
        // with it.
        QVERIFY(!Tree()->OnCommand(ID_ACTION_QUICKVIEW)); // no handler in the tree

        // Add goes on to the contents list.
        m_host.calls.clear();
        QVERIFY(Tree()->OnCommand(ID_ACTION_ADD));
        QCOMPARE(m_host.calls, std::vector<std::string>({"add"}));

        // Delete asks first, naming the folder and what is in it; Cancel deletes nothing.
        m_seam->messages.clear();
        m_host.calls.clear();
        // One answer is queued, for the first Delete only. The second finds the queue empty, which
        // counts as OK.
        m_seam->answers = {CUserSeam::answerCancel};
        QVERIFY(Tree()->OnCommand(ID_ACTION_DELETE));
        QCOMPARE(m_seam->Texts(), std::vector<std::string>({"Delete 'a/' and the 2 entries in it?"}));
        QCOMPARE(m_seam->messages[0].caption, std::string("Do you really want to Delete The  selected file/folers(s)?"));
        QCOMPARE(m_seam->messages[0].buttons, int(CUserSeam::buttonsOkCancel));
        QVERIFY(m_host.calls.empty());
        // After Cancel the tree and the document still agree on folder "a".
        QCOMPARE(m_doc->CurrentFolder(), Tree()->FindFolderNode(Child(RootItem(), QStringLiteral("a"))));

        // OK: the run, and the tree starts again from the root.
        QVERIFY(Tree()->OnCommand(ID_ACTION_DELETE));
        QCOMPARE(m_host.calls, std::vector<std::string>({"delete Deleting Filed/folders ..."}));
        QCOMPARE(m_host.lists.back(), std::vector<uint32_t>({5, 4}));
        // The recording host removes nothing from the archive, so this return to the root comes
        // from the tree and does not depend on entries having gone.
        QCOMPARE(Tree()->CurrentFolderItem(), RootItem());
        QCOMPARE(RootItem()->childCount(), 0);
        QCOMPARE(m_doc->CurrentFolder(), m_doc->Root());
    }

    void deleteFromTheRootNamesTheWholeArchive()
    {
        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        Tree()->setCurrentItem(RootItem());
        m_seam->answers = {CUserSeam::answerCancel};
        QVERIFY(Tree()->OnCommand(ID_ACTION_DELETE));
        // The root has its own wording. The 6 counts archive entries, so the bare folder entry
        // "Alpha/" is included.
        QCOMPARE(m_seam->Texts(), std::vector<std::string>({"Delete all 6 entries of 'tree.zip'?"}));
        QVERIFY(m_host.calls.empty());
        QCOMPARE(m_doc->CurrentFolder(), m_doc->Root());

        // Answered OK: every entry goes.
        QVERIFY(Tree()->OnCommand(ID_ACTION_DELETE));
        QCOMPARE(m_host.calls, std::vector<std::string>({"delete Deleting Filed/folders ..."}));
        // Sorted because only completeness matters here: each of the six indexes once, in whatever
        // order the walk gives.
        QCOMPARE(Sorted(m_host.lists.back()), std::vector<uint32_t>({0, 1, 2, 3, 4, 5}));
    }

    void commentEditorRoundTrip()
    {
        // Without an archive: the message, and the editor is emptied.
        m_bar->CommentEditor()->setPlainText(QStringLiteral("lost"));
        // Returns true although nothing was saved: the command counts as handled once the user has
        // been told.
        QVERIFY(m_bar->OnCommand(ID_SAVE_COMMENTS));
        QCOMPARE(m_seam->Texts(), std::vector<std::string>({"Please Open a file first!!"}));
        QCOMPARE(m_bar->CommentEditor()->toPlainText(), QString());

        QVERIFY(m_doc->OpenArchive(m_path.toStdString()));
        Tree()->expandItem(RootItem());
        Tree()->setCurrentItem(Child(RootItem(), QStringLiteral("mid")));
        // A line break and umlauts, so that both line ends and the text encoding have to survive
        // the trip.
        const QString comment = QStringLiteral("Zweiter Kommentar\nzwei Zeilen, äöü");
        m_bar->CommentEditor()->setPlainText(comment);
        QVERIFY(m_bar->OnCommand(ID_SAVE_COMMENTS));
        // Reopened: collapsed to the root, the list at the root, the comment as read back.
        QCOMPARE(RootItem()->childCount(), 0);
        QCOMPARE(m_doc->CurrentFolder(), m_doc->Root());
        QCOMPARE(m_bar->CommentEditor()->toPlainText(), comment);

        // A peer reads the same comment from the file.
        QVERIFY(MakeArchiveWithPython(
            m_path, QStringLiteral("import sys, zipfile\n"
                                   "c = zipfile.ZipFile(sys.argv[1]).comment.decode()\n"
                                   "sys.exit(0 if c == 'Zweiter Kommentar\\nzwei Zeilen, \\u00e4\\u00f6\\u00fc' else 1)")));

        // An empty editor stores an empty comment.
        m_bar->CommentEditor()->clear();
        QVERIFY(m_bar->OnCommand(ID_SAVE_COMMENTS));
        // Asks the engine and not the editor, which would be empty even if nothing had been
        // stored.
        QCOMPARE(QString::fromStdString(m_doc->Engine().GetArchiveComment()), QString());

        // A comment the format cannot hold is not dropped silently.
        m_seam->messages.clear();
        // The ZIP format keeps the comment's length in 16 bits, so 65535 bytes is the limit and
        // 70000 cannot fit.
        m_bar->CommentEditor()->setPlainText(QString(70000, QLatin1Char('c')));
        QVERIFY(m_bar->OnCommand(ID_SAVE_COMMENTS));
        QCOMPARE(m_seam->messages.size(), size_t(1));
        QVERIFY(m_seam->messages[0].text.find("not saved") != std::string::npos);
        // The failed save leaves the stored comment as it was, empty from the step before, and
        // does not store a shortened one.
        QCOMPARE(QString::fromStdString(m_doc->Engine().GetArchiveComment()), QString());
    }

    void commentEditorTakesTheEditCommands()
    {
        CCommentView* editor = m_bar->CommentEditor();
        editor->setPlainText(QStringLiteral("abc"));
        editor->selectAll();
        // enabled starts as false, so the check below shows that OnUpdateCommand really set it.
        bool enabled = false, checked = true;
        QVERIFY(editor->OnUpdateCommand(ID_EDIT_COPY, enabled, checked));
        QVERIFY(enabled);
        QVERIFY(editor->OnCommand(ID_EDIT_CUT));
        QCOMPARE(editor->toPlainText(), QString());
        // Undo has to bring back the text removed by Cut, so Cut must go through the editor's undo
        // history.
        QVERIFY(editor->OnCommand(ID_EDIT_UNDO));
        QCOMPARE(editor->toPlainText(), QStringLiteral("abc"));
        // Deleting archive entries is not the editor's business, so it reports the command as not
        // handled.
        QVERIFY(!editor->OnCommand(ID_ACTION_DELETE));
    }
};

static RegisterViewTest<TreeInfoBarTest> registered;

#include "TreeInfoBarTest.moc"
