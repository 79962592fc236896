// SPDX-License-Identifier: GPL-3.0-or-later
// Moving groups and shortcuts through the move dialog on a real catalogue.
#include "support/MovesFixture.h"
#include <QLabel>
#include <QPushButton>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {
// Makes every save of a group row fail inside SQLite itself.
void RefuseGroupUpdates(const TTestCatalogue& c) {
    // A separate connection that closes when the function returns. The trigger is stored in the
    // database file, so it also applies to the window's connection.
    SQLite::Database db(c.File("Group.db"), SQLite::OPEN_READWRITE);
    // Stops updates alone, so groups can still be read. ABORT undoes the failed statement and
    // reports the text as its error.
    db.exec("CREATE TRIGGER NoMove BEFORE UPDATE ON \"Group\" "
            "BEGIN SELECT RAISE(ABORT, 'the catalogue is read-only'); END");
}
} // namespace

// Drives the two move commands through the real dialog and compares three things: the stored
// parents or group IDs, the tree, and the list. The handler given to TModalAnswer acts while the
// command waits in the dialog, so the checks on the outcome follow the trigger. Expected values
// are mostly copies of the state before the move with the moved entries changed, which also shows
// that nothing else moved.
class TestMoveDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so the state of the default
    // session does not carry over from one to the next.
    void init() { TSession::Default().Reset(); }

    // The dialog shows the whole tree expanded with the root in bold, starts on the selected
    // node and never lets that node be confirmed; Enter confirms, Esc cancels.
    void dialog_data() {
        QTest::addColumn<bool>("fromRoot");
        QTest::newRow("shortcut move from the root") << true;
        QTest::newRow("group move from a nested group") << false;
    }
    void dialog() {
        QFETCH(bool, fromRoot);
        TMovesWindow f;
        // -1 is the root. Архив is nested, so its dialog starts deep in the tree and the root is a
        // possible target.
        f.SelectGroup(fromRoot ? -1 : f.Archive);
        if (fromRoot)
            f.SelectItems({QStringLiteral("План")});
        // The dialog has a tree of its own, so the starting node is matched by its position and
        // not by its pointer.
        const int start = f.Tree()->AbsoluteIndexOf(f.Tree()->Selected());
        const auto parents = f.Parents();
        const auto groups = f.DocGroups();
        // Filled in by the handler and compared after the dialog has closed, because a check
        // failing in the handler would not end the test. OkAtOpen, OkOnStart, OkElsewhere and
        // RootBold start at the value the checks reject, and -2 is no node's index; OthersPlain
        // and AllExpanded start true and are cleared by the loop.
        struct {
            QString Title, Label, Ok, Cancel, Shape;
            bool OkAtOpen = true, OkOnStart = true, OkElsewhere = false, OkOnRoot = false;
            bool RootBold = false, OthersPlain = true, AllExpanded = true, SameImages = false;
            int Tag = -2, SelectedAtOpen = -2;
            QString Found;
        } seen;
        TfmMain& w = f.W();
        // the command whose dialog it is: the shortcuts' move or the group's
        auto move = [&] {
            if (fromRoot)
                QVERIFY(TriggerAction(w, "actionMoveShortcut"));
            else
                QVERIFY(TriggerAction(w, "actionMoveGroup"));
        };
        // Records the opening state first, then selects three nodes in turn and notes the OK
        // button after each. It ends on the starting node.
        auto look = [&](TfmMove* d) {
            TGroupTreeView* tv = d->FGroupTree;
            seen.Found = d->objectName() + QLatin1Char('/') + tv->objectName();
            seen.Title = d->windowTitle();
            seen.Label = d->FTargetCaption->text();
            seen.Ok = d->FOkButton->text();
            seen.Cancel = d->FCancelButton->text();
            seen.Shape = Shape(tv);
            seen.Tag = TagOf(d);
            seen.SelectedAtOpen = tv->AbsoluteIndexOf(tv->Selected());
            seen.OkAtOpen = d->FOkButton->isEnabled();
            seen.RootBold = tv->NodeAt(0)->Bold;
            seen.SameImages = tv->Images() == f.Tree()->Images();
            for (int i = 0; i < tv->NodeCount(); ++i) {
                if (i > 0 && tv->NodeAt(i)->Bold)
                    seen.OthersPlain = false;
                // Nodes without children are left out, since they have nothing to expand.
                if (tv->NodeAt(i)->HasChildren() && !tv->NodeAt(i)->isExpanded())
                    seen.AllExpanded = false;
            }
            // The index must differ from the start: 3 when the start is the root at 0, and 1 in
            // the group case, where Архив lies deeper.
            tv->Select(tv->NodeAt(fromRoot ? 3 : 1));
            seen.OkElsewhere = d->FOkButton->isEnabled();
            tv->Select(tv->NodeAt(0));
            seen.OkOnRoot = d->FOkButton->isEnabled();
            // Coming back after other picks shows that OK is disabled again, not just disabled at
            // opening.
            tv->Select(tv->NodeAt(start));
            seen.OkOnStart = d->FOkButton->isEnabled();
        };
        {
            // Esc on the dialog cancels.
            TModalAnswer answer([&](TfmMove* d) {
                look(d);
                QTest::keyClick(d, Qt::Key_Escape);
            });
            move();
            QVERIFY(answer.Answered());
            QCOMPARE(answer.Seen, QStringList{"fmMove"});
        }
        QCOMPARE(seen.Found, QStringLiteral("fmMove/tvMove"));
        QCOMPARE(seen.Title, QStringLiteral("Переместить"));
        QCOMPARE(seen.Label, QStringLiteral("П&еренести в выбранный узел"));
        // Written as escapes because these are the Cyrillic letters О and К, which look like the
        // Latin ones but do not compare equal to them.
        QCOMPARE(seen.Ok, QStringLiteral("\u041E\u041A"));
        QCOMPARE(seen.Cancel, QStringLiteral("Отмена"));
        QCOMPARE(seen.Shape, QString::fromUtf8(TMovesWindow::InitialShape));
        QCOMPARE(seen.Tag, start);
        QCOMPARE(seen.SelectedAtOpen, start);
        QVERIFY(!seen.OkAtOpen);
        QVERIFY(seen.OkElsewhere);
        // The root is a valid target for the nested group, but in the shortcut case it is the
        // starting node, so OK stays disabled there.
        QCOMPARE(seen.OkOnRoot, !fromRoot);
        QVERIFY(!seen.OkOnStart);
        QVERIFY(seen.RootBold);
        QVERIFY(seen.OthersPlain);
        QVERIFY(seen.AllExpanded);
        QVERIFY(seen.SameImages);
        // the cancel moved nothing, and the command released its dialog
        QVERIFY(f.Parents() == parents);
        QVERIFY(f.DocGroups() == groups);
        QVERIFY(!w.findChild<TfmMove*>());

        // Enter confirms once another node is picked; the tree is read-only.
        if (fromRoot)
            f.SelectItems({QStringLiteral("План")}); // a cancelled move leaves none selected
        int result = -1, picked = -1;
        TModalAnswer answer([&](TfmMove* d) {
            // Again a node other than the start: index 2 for the shortcut, and the root for the
            // nested group.
            d->FGroupTree->Select(d->FGroupTree->NodeAt(fromRoot ? 2 : 0));
            QVERIFY(d->FGroupTree->editTriggers() == QAbstractItemView::NoEditTriggers);
            // Sent to the tree and not to the button, as when the user presses Enter right after
            // picking a node.
            QTest::keyClick(d->FGroupTree, Qt::Key_Return);
            // Read inside the handler, because the command has released the dialog by the time
            // move() returns.
            result = d->result();
            picked = d->FGroupTree->AbsoluteIndexOf(d->FGroupTree->Selected());
        });
        move();
        QVERIFY(answer.Answered());
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(picked, fromRoot ? 2 : 0);
        QVERIFY(!w.findChild<TfmMove*>());
        // what was confirmed was moved
        if (fromRoot)
            QVERIFY(f.DocGroups() != groups);
        else
            QVERIFY(f.Parents() != parents);
    }

    // A group moved through the dialog: its stored Parent, the tree now and after a restart,
    // and the selection and list, which stay on the moved group.
    void moveGroup_data() {
        // Groups are given by name because their IDs exist only once moveGroup has built its
        // window.
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("target"); // "" = the root
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expectedParent"); // "" = 0
        // Brackets hold a node's children and blanks part siblings: "Хобби[Проекты[Архив]]" is
        // Архив in Проекты in Хобби.
        QTest::addColumn<QString>("shape");
        // The new parent was made after its child, so a restart that reads the groups in order of
        // creation meets the child first and must still build the tree.
        QTest::newRow("with its subtree under a group made after it")
            << "Projects"
            << "Hobby" << true << "Hobby"
            << "Все документы Работа[Письма] Дом Хобби[Проекты[Архив]]";
        QTest::newRow("nested group to the root")
            << "Projects"
            << "" << true << ""
            << "Все документы Работа[Письма] Дом Хобби Проекты[Архив]";
        // The stored parent stays the same and just the order in the tree changes: Проекты goes
        // behind Письма.
        QTest::newRow("to its current parent: last of its siblings")
            << "Projects"
            << "Work" << true << "Work"
            << "Все документы Работа[Письма Проекты[Архив]] Дом Хобби";
        // OK is pressed, yet nothing may move: with Работа below its own descendant, the branch
        // would form a ring cut off from the top level.
        QTest::newRow("into its own subtree: nothing changes")
            << "Work"
            << "Archive" << true << "" << QString::fromUtf8(TMovesWindow::InitialShape);
        QTest::newRow("cancel after picking another group")
            << "Archive"
            << "Hobby" << false << "Projects" << QString::fromUtf8(TMovesWindow::InitialShape);
    }
    void moveGroup() {
        QFETCH(QString, moved);
        QFETCH(QString, target);
        QFETCH(bool, ok);
        QFETCH(QString, expectedParent);
        QFETCH(QString, shape);
        TMovesWindow f;
        // The empty name gives -1, the root's number in the dialog. As a stored parent the root is
        // 0, so the expected parent is worked out separately below.
        const std::map<QString, int> ids{{"Work", f.Work},       {"Projects", f.Projects},
                                         {"Archive", f.Archive}, {"Home", f.Home},
                                         {"Hobby", f.Hobby},     {"", -1}};
        const int movedId = ids.at(moved);
        f.SelectGroup(movedId);
        const QStringList listBefore = f.Captions();
        auto parents = f.Parents();
        // Changes one entry in a copy of the present parents, so the comparison also fails if
        // another group was moved.
        parents[movedId] = expectedParent.isEmpty() ? 0 : ids.at(expectedParent);

        TModalAnswer answer([&](TfmMove* d) { Pick(d, ids.at(target), ok); });
        QVERIFY(TriggerAction(f.W(), "actionMoveGroup"));
        QVERIFY(answer.Answered());

        QVERIFY(f.Parents() == parents);
        QCOMPARE(Shape(f.Tree()), shape);
        // The node is looked up after the move, so the check holds whether the node was moved or
        // made anew.
        QCOMPARE(f.Tree()->Selected(), f.NodeById(movedId));
        QCOMPARE(f.Captions(), listBefore);
        QVERIFY(!f.W().findChild<TfmMove*>()); // released
        QVERIFY(!f.W().CatalogueEditing());
        // After a restart, every group stands under the parent it was left under.
        QVERIFY(TMovesWindow::TreeParents(f.Tree()) == parents);
        // Comes last because it restarts the window, while the checks above are about the running
        // one. It compares parents, not the order of siblings.
        QVERIFY(f.RestartParents() == parents);
    }

    void moveRootRefused() {
        TMovesWindow f;
        f.SelectGroup(-1);
        // Rejects a dialog that should not appear, so the test would fail at NoneCame instead of
        // waiting in the dialog.
        TModalAnswer answer([](TfmMove* d) { d->reject(); });
        QVERIFY(TriggerAction(f.W(), "actionMoveGroup"));
        QCoreApplication::processEvents();
        QVERIFY(answer.NoneCame());
        QCOMPARE(f.Platform.Messages->Texts(),
                 QStringList{QStringLiteral("Нельзя перемещать узел \"Все документы\".")});
        QCOMPARE(f.Platform.Messages->Log.first().Kind, QStringLiteral("error"));
        QCOMPARE(Shape(f.Tree()), QString::fromUtf8(TMovesWindow::InitialShape));
    }

    // A save that fails reaches the error report; the tree stays as stored and the dialog is
    // released all the same.
    void failedSave() {
        TMovesWindow f;
        // Set up after the window has opened, so the tree is loaded normally and the failure comes
        // with the save.
        RefuseGroupUpdates(f.Catalogue);
        f.SelectGroup(f.Home);
        const auto parents = f.Parents();
        TModalAnswer answer([&](TfmMove* d) { Pick(d, f.Work, true); });
        // A change of parent is an update of the group's row, which the trigger aborts.
        QVERIFY_THROWS_EXCEPTION(std::exception, (void)TriggerAction(f.W(), "actionMoveGroup"));
        // Shows that the error came after the dialog was confirmed and not before it opened.
        QVERIFY(answer.Answered());
        QVERIFY(f.Parents() == parents);
        QCOMPARE(Shape(f.Tree()), QString::fromUtf8(TMovesWindow::InitialShape));
        QVERIFY(!f.W().findChild<TfmMove*>()); // released
        QVERIFY(!f.W().CatalogueEditing());
    }

    // Shortcuts moved through the dialog; afterwards the tree selects the node last picked
    // in the dialog, OK or not, and the list shows that group.
    void moveShortcuts_data() {
        QTest::addColumn<QStringList>("selected");
        // 0 also tells the handler to pick nothing, so it fits just the row that cancels without
        // picking.
        QTest::addColumn<int>("target"); // 0 Work, 1 Home, 2 Hobby, -1 root
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("two shortcuts to another group")
            << QStringList{"Отчёт", "План"} << 1 << true << QStringList{"Отчёт", "План", "Счета"};
        // The root lists the shortcuts of the groups too: Отчёт stays in Работа and is still among
        // the five.
        QTest::newRow("one to the root")
            << QStringList{"План"} << -1 << true
            << QStringList{"Корень", "Отчёт", "План", "Счета", "Черновик"};
        // Хобби has no shortcuts and План was not moved there, so the list is empty although the
        // tree now selects Хобби.
        QTest::newRow("cancel after picking another group")
            << QStringList{"План"} << 2 << false << QStringList{};
        QTest::newRow("cancel without picking")
            << QStringList{"План"} << 0 << false << QStringList{"Отчёт", "План"};
    }
    void moveShortcuts() {
        QFETCH(QStringList, selected);
        QFETCH(int, target);
        QFETCH(bool, ok);
        QFETCH(QStringList, list);
        TMovesWindow f;
        const int targetId = target == 0   ? f.Work
                             : target == 1 ? f.Home
                             : target == 2 ? f.Hobby
                                           : -1;
        f.SelectGroup(f.Work);
        f.SelectItems(selected);
        auto groups = f.DocGroups();
        // After a cancel the expected map stays as it was. After OK, the shortcuts are matched by
        // name, so the names used here have to be unique.
        if (ok)
            for (const TDocRow& row : f.Catalogue.Docs())
                if (selected.contains(row.Name))
                    groups[row.ID] = targetId;

        TModalAnswer answer([&](TfmMove* d) {
            // Cancel is pressed with the starting node still selected, so the tree is expected to
            // stay on Работа.
            if (target == 0)
                QTest::mouseClick(d->FCancelButton, Qt::LeftButton);
            else
                Pick(d, targetId, ok);
        });
        QVERIFY(TriggerAction(f.W(), "actionMoveShortcut"));
        QVERIFY(answer.Answered());

        QVERIFY(f.DocGroups() == groups);
        // Holds after a cancel as well: the tree follows the last node picked in the dialog,
        // whether or not the shortcuts moved.
        QCOMPARE(f.Tree()->Selected(), f.NodeById(targetId));
        QCOMPARE(f.Captions(), list);
        QVERIFY(!f.W().findChild<TfmMove*>()); // released
        QVERIFY(!f.W().CatalogueEditing());
    }

    void moveShortcutsWithoutSelection() {
        TMovesWindow f;
        f.SelectGroup(f.Work);
        // Cleared explicitly, so that the command finds a group with shortcuts but none of them
        // selected.
        ChildOf<TShortcutListView>(f.W(), "ListView")->ClearSelection();
        TModalAnswer answer([](TfmMove* d) { d->reject(); });
        QVERIFY(TriggerAction(f.W(), "actionMoveShortcut"));
        QCoreApplication::processEvents();
        QVERIFY(answer.NoneCame());
        QVERIFY(!f.W().findChild<TfmMove*>()); // released
        // The shortcuts are still listed, so the command did not move the whole group's contents
        // for want of a selection.
        QCOMPARE(f.Captions(), (QStringList{"Отчёт", "План"}));
    }
};

QTEST_MAIN(TestMoveDialog)
#include "tst_MoveDialog.moc"
