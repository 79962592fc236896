// SPDX-License-Identifier: GPL-3.0-or-later
// Dragging group nodes inside the tree and shortcuts from the list onto it, sent as real drag
// and drop events to the tree's viewport.
#include "support/MovesFixture.h"
#include <SQLiteCpp/SQLiteCpp.h>

// Sends drops to the tree and the list and compares the stored rows, the tree's shape, the
// selection and the list's captions with what is expected. Each test makes its own TMovesWindow,
// selects what is to be dragged, reads the stored parents or groups, edits that copy into the
// expected result, and only then drops at a point found by PointOn. Data rows name groups by short
// Latin names, which Id turns into the fixture's IDs. Declaring the metatype lets THitTests be a
// column of test data.
Q_DECLARE_METATYPE(THitTests)

class TestDrags : public QObject {
    Q_OBJECT

    static int Id(const TMovesWindow& f, const QString& name) {
        if (name == "Work")
            return f.Work;
        if (name == "Projects")
            return f.Projects;
        if (name == "Archive")
            return f.Archive;
        if (name == "Letters")
            return f.Letters;
        if (name == "Home")
            return f.Home;
        if (name == "Hobby")
            return f.Hobby;
        // Any other name ends here, including the empty target of the rows that drop below the
        // last row.
        return -1; // the root
    }

private Q_SLOTS:
    // Runs before each data row as well as each test, so no session state passes from one to the
    // next.
    void init() { TSession::Default().Reset(); }

    // A dragged group: the stored Parent, the tree now and after a restart, the selection and
    // the list, which stay on the dragged group.
    void dropGroup_data() {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<THitTests>("part");
        QTest::addColumn<QString>("parent"); // "-" = unchanged, "" = top level
        QTest::addColumn<QString>("shape");
        // In a shape, brackets hold a node's children: "Работа[Письма]" is Письма inside Работа.
        const QString same = QString::fromUtf8(TMovesWindow::InitialShape);
        QTest::newRow("on a group's text: its last child")
            << "Home"
            << "Archive" << THitTests(htOnLabel) << "Archive"
            << "Все документы Работа[Проекты[Архив[Дом]] Письма] Хобби";
        // The new parent was made later than its child, so the restart check also covers a tree
        // whose child group is older than its parent.
        QTest::newRow("on a group's picture, with its subtree, under a group made after it")
            << "Work"
            << "Hobby" << THitTests(htOnIcon) << "Hobby"
            << "Все документы Дом Хобби[Работа[Проекты[Архив] Письма]]";
        QTest::newRow("on the root: the end of the top level")
            << "Projects"
            << "Root" << THitTests(htOnLabel) << ""
            << "Все документы Работа[Письма] Дом Хобби Проекты[Архив]";
        QTest::newRow("below the last row: the end of the top level")
            << "Archive"
            << "" << THitTests(htNowhere) << ""
            << "Все документы Работа[Проекты Письма] Дом Хобби Архив";
        // The stored Parent stays Work, so only the shape shows the move: Проекты goes from before
        // Письма to after it.
        QTest::newRow("on its parent's text: the end of its siblings")
            << "Projects"
            << "Work" << THitTests(htOnLabel) << "Work"
            << "Все документы Работа[Письма Проекты[Архив]] Дом Хобби";
        // The indent stands for the level of the row, not for its node: Hobby becomes a sibling of
        // Archive, not its child.
        QTest::newRow("on a nested node's indent: under that node's parent")
            << "Hobby"
            << "Archive" << THitTests(htOnIndent) << "Projects"
            << "Все документы Работа[Проекты[Архив Хобби] Письма] Дом";
        QTest::newRow("on a top-level node's indent: the top level")
            << "Letters"
            << "Hobby" << THitTests(htOnIndent) << ""
            << "Все документы Работа[Проекты[Архив]] Дом Хобби Письма";
        // From here on "-" and the initial shape say that the drop must leave everything as it
        // was.
        QTest::newRow("on an expand button: nothing")
            << "Home"
            << "Work" << THitTests(htOnButton) << "-" << same;
        QTest::newRow("right of a node's text: nothing")
            << "Home"
            << "Letters" << THitTests(htOnRight) << "-" << same;
        QTest::newRow("on itself: nothing") << "Home"
                                            << "Home" << THitTests(htOnLabel) << "-" << same;
        // Archive lies in Projects, which lies in Work, so this move would close a cycle and cut
        // the branch off from the root.
        QTest::newRow("on its own descendant: nothing")
            << "Work"
            << "Archive" << THitTests(htOnLabel) << "-" << same;
        QTest::newRow("the root dragged: nothing") << "Root"
                                                   << "Home" << THitTests(htOnLabel) << "-" << same;
    }
    void dropGroup() {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(THitTests, part);
        QFETCH(QString, parent);
        QFETCH(QString, shape);
        TMovesWindow f;
        const int draggedId = Id(f, dragged);
        // TreeDragData takes no node, so the selection made here decides what is dragged.
        f.SelectGroup(draggedId);
        const QStringList listBefore = f.Captions();
        // The list of the dragged group is not filled again: its items and selection stay.
        auto* list = f.W().findChild<TShortcutListView*>(QStringLiteral("ListView"));
        QVERIFY(list);
        // The item's pointer is kept because captions alone would also match a list that was
        // filled again with new items. An empty list gives nullptr, and the item checks are
        // skipped.
        TListItem* kept = list->Count() > 0 ? list->Item(list->Count() - 1) : nullptr;
        if (kept)
            kept->SetSelected(true);
        auto parents = f.Parents();
        // An empty name means the top level, stored as Parent 0 although the root node's ID is -1;
        // "Archive" gives Archive's ID; "-" leaves the copy as read.
        if (parent != "-")
            parents[draggedId] = parent.isEmpty() ? 0 : Id(f, parent);
        const QPoint at = f.PointOn(Id(f, target), part);
        // A negative x means that PointOn found no such part; without this check the drop would
        // miss the row and a "nothing" case could pass for the wrong reason.
        QVERIFY2(at.x() >= 0, "no such part on the node's row");

        std::unique_ptr<QMimeData> data(f.TreeDragData());
        // The drop must return true even on the rows that change nothing, unlike the drags in
        // dragsOntoTheList.
        QVERIFY(SendDrop(f.Tree()->viewport(), data.get(), at));

        QVERIFY(f.Parents() == parents);
        QCOMPARE(Shape(f.Tree()), shape);
        QCOMPARE(f.Tree()->Selected(), f.NodeById(draggedId));
        QCOMPARE(f.Captions(), listBefore);
        if (kept) {
            QCOMPARE(list->Item(list->Count() - 1), kept);
            QVERIFY(kept->Selected());
            QCOMPARE(list->SelCount(), 1);
        }
        QVERIFY(f.Platform.Messages->Log.isEmpty());
        QVERIFY(!f.W().CatalogueEditing());
        // After a restart, every group stands under the parent it was left under.
        QVERIFY(TMovesWindow::TreeParents(f.Tree()) == parents);
        QVERIFY(f.RestartParents() == parents);
    }

    // A save that fails in a drop is cancelled without a word: nothing moves.
    void failedDropSave() {
        TMovesWindow f;
        {
            SQLite::Database db(f.Catalogue.File("Group.db"), SQLite::OPEN_READWRITE);
            // The trigger stays in the file after this connection closes at the end of the block,
            // and aborts each later UPDATE of a group. Reading still works, so the window can go
            // on showing the groups.
            db.exec("CREATE TRIGGER NoMove BEFORE UPDATE ON \"Group\" "
                    "BEGIN SELECT RAISE(ABORT, 'the catalogue is read-only'); END");
        }
        f.SelectGroup(f.Home);
        const auto parents = f.Parents();
        std::unique_ptr<QMimeData> data(f.TreeDragData());
        // The result of the drop is not checked: what counts is that the stored rows and the tree
        // both stay as they were.
        SendDrop(f.Tree()->viewport(), data.get(), f.PointOn(f.Archive, htOnLabel));
        QVERIFY(f.Parents() == parents);
        QCOMPARE(Shape(f.Tree()), QString::fromUtf8(TMovesWindow::InitialShape));
        QCOMPARE(f.Tree()->Selected(), f.NodeById(f.Home));
        QVERIFY(f.Platform.Messages->Log.isEmpty());
        QVERIFY(!f.W().CatalogueEditing());
    }

    // Shortcuts dragged from the list onto the tree: the node's row anywhere, below the last
    // row nothing; afterwards the tree selects the target and the list shows it.
    void dropShortcuts_data() {
        QTest::addColumn<QStringList>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<THitTests>("part");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<QStringList>("list");
        // Счета is already in Home, so the list afterwards holds it beside the two dropped
        // shortcuts.
        QTest::newRow("onto another group")
            << QStringList{"Отчёт", "План"} << "Home" << THitTests(htOnLabel) << "Home"
            << QStringList{"Отчёт", "План", "Счета"};
        // Right of the text is a valid place for shortcuts, while a group dropped there stays
        // where it was.
        QTest::newRow("anywhere on the group's row")
            << QStringList{"План"} << "Projects" << THitTests(htOnRight) << "Projects"
            << QStringList{"План", "Черновик"};
        QTest::newRow("onto their own group")
            << QStringList{"Отчёт"} << "Work" << THitTests(htOnLabel) << "Work"
            << QStringList{"Отчёт", "План"};
        // The root's list also shows shortcuts that lie in groups, so the captions cannot prove
        // the move; the comparison of DocGroups does.
        QTest::newRow("onto the root")
            << QStringList{"Отчёт"} << "Root" << THitTests(htOnLabel) << "Root"
            << QStringList{"Корень", "Отчёт", "План", "Счета", "Черновик"};
        QTest::newRow("below the last row: nothing")
            << QStringList{"Отчёт", "План"} << "" << THitTests(htNowhere) << "Work"
            << QStringList{"Отчёт", "План"};
    }
    void dropShortcuts() {
        QFETCH(QStringList, dragged);
        QFETCH(QString, target);
        QFETCH(THitTests, part);
        QFETCH(QString, selectedAfter);
        QFETCH(QStringList, list);
        TMovesWindow f;
        // The list has to show Work before its shortcuts can be selected; Work also stays selected
        // when the drop does nothing.
        f.SelectGroup(f.Work);
        f.SelectItems(dragged);
        auto groups = f.DocGroups();
        // For the root the expected group is -1, as Id returns it, whereas a top-level group is
        // stored with Parent 0. Below the last row the copy stays unedited, so no shortcut may
        // move.
        if (part != htNowhere)
            for (const TDocRow& row : f.Catalogue.Docs())
                if (dragged.contains(row.Name))
                    groups[row.ID] = Id(f, target);
        const QPoint at = f.PointOn(Id(f, target), part);
        QVERIFY2(at.x() >= 0, "no such part on the node's row");

        std::unique_ptr<QMimeData> data(f.ListDragData());
        QVERIFY(data);
        QVERIFY(SendDrop(f.Tree()->viewport(), data.get(), at));

        QVERIFY(f.DocGroups() == groups);
        QCOMPARE(f.Tree()->Selected(), f.NodeById(Id(f, selectedAfter)));
        QCOMPARE(f.Captions(), list);
        QCOMPARE(Shape(f.Tree()), QString::fromUtf8(TMovesWindow::InitialShape));
        QVERIFY(!f.W().CatalogueEditing());
    }

    // Shortcuts dragged onto the list itself, or a group onto the list, change nothing.
    void dragsOntoTheList() {
        TMovesWindow f;
        f.SelectGroup(f.Work);
        f.SelectItems({QStringLiteral("План")});
        const auto groups = f.DocGroups();
        std::unique_ptr<QMimeData> items(f.ListDragData());
        QWidget* list = ChildOf<TShortcutListView>(f.W(), "ListView")->ActiveView()->viewport();
        QVERIFY(!SendDrop(list, items.get(), QPoint(5, 5)));
        // Work is still selected in the tree, so this drags the Work group.
        std::unique_ptr<QMimeData> node(f.TreeDragData());
        QVERIFY(!SendDrop(list, node.get(), QPoint(5, 5)));
        QVERIFY(f.DocGroups() == groups);
        QCOMPARE(f.Catalogue.Docs().size(), groups.size());
        QCOMPARE(Shape(f.Tree()), QString::fromUtf8(TMovesWindow::InitialShape));
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestDrags)
#include "tst_Drags.moc"
