// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on rows another program changed behind the window's back: a selected shortcut or
// group deleted by another connection, or deleted and its ID given to another row, a table held
// locked while the list refills, groups whose stored parents form a cycle, a stored name longer
// than the dialog's field.
#include "app/Application.h"
#include "controls/DBControls.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include "support/MovesFixture.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include "testbed/Drops.h"
#include "tree/Group.h"

namespace {

// The table argument is the file name, "Group.db" or "Docs.db"; the table inside it is chosen from
// that name, and anything other than "Group.db" means Docs. The connection is the function's own
// and closes on return, so the window under test gets no notice of the change.
void DeleteElsewhere(const TTestCatalogue& c, const char* table, int id) {
    SQLite::Database db(c.File(table), SQLite::OPEN_READWRITE);
    // The name is wrapped in std::string because == on two const char pointers would compare
    // addresses. The table name is quoted in the SQL because GROUP is a keyword.
    SQLite::Statement st(db, std::string("DELETE FROM \"") +
                                 (std::string(table) == "Group.db" ? "Group" : "Docs") +
                                 "\" WHERE ID = ?");
    st.bind(1, id);
    // Exactly one row must go: 0 would mean the scenario was never set up. A failed QCOMPARE here
    // marks the test failed but returns only from this helper, so the caller runs on.
    QCOMPARE(st.exec(), 1);
}

// Another program deletes the row and stores one of its own under the same ID (a table
// without AUTOINCREMENT does so, as does a reset sequence).
void ReuseElsewhere(const TTestCatalogue& c, const char* table, int id, int group,
                    const char* name) {
    DeleteElsewhere(c, table, id);
    const bool groups = std::string(table) == "Group.db";
    SQLite::Database db(c.File(table), SQLite::OPEN_READWRITE);
    SQLite::Statement st(db, groups ? "INSERT INTO \"Group\" (ID, Parent, Name) VALUES (?, ?, ?)"
                                    : "INSERT INTO Docs (ID, GroupID, Name, Path) VALUES (?, ?, "
                                      "?, '/x/foreign.txt')");
    st.bind(1, id);
    st.bind(2, group);
    st.bind(3, name);
    QCOMPARE(st.exec(), 1);
}

enum TReused {
    DeleteInGroup,
    DeleteFound,
    EditInGroup,
    MoveInGroup,
    DeleteAGroup,
    RenameAGroup,
    MoveAGroup,
};

// The order matters: goneRow takes everything up to AddShortcutIntoGone as a shortcut command and
// the rest as group commands, so a new shortcut command has to stand before that line and a new
// group command after it.
enum TCommand {
    EditShortcut,
    EditShortcutDialogOpen,
    DeleteShortcuts,
    MoveShortcutsDialog,
    DragShortcuts,
    DragShortcutsOntoGone,
    AddShortcutIntoGone,
    RenameGroup,
    RenameGroupDialogOpen,
    DeleteGroup,
    MoveGroupDialog,
    DragGroupOntoGone,
};

} // namespace

class TestStaleRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The selected row (or the group a command puts rows into) was deleted by another
    // program: the command says so, refreshes the view, and changes no other row; the rest of
    // a batch is done.
    void goneRow_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("message");
        const QString plan = QStringLiteral("Ярлык «План» удалён другой программой.");
        QTest::newRow("edit a shortcut") << int(EditShortcut) << plan;
        QTest::newRow("edit a shortcut deleted while the dialog is open")
            << int(EditShortcutDialogOpen) << plan;
        QTest::newRow("delete two shortcuts, one gone") << int(DeleteShortcuts) << plan;
        QTest::newRow("move two shortcuts, one gone") << int(MoveShortcutsDialog) << plan;
        QTest::newRow("drag two shortcuts, one gone") << int(DragShortcuts) << plan;
        const QString home = QStringLiteral("Узел «Дом» удалён другой программой.");
        QTest::newRow("drag shortcuts onto a gone group") << int(DragShortcutsOntoGone) << home;
        QTest::newRow("add a shortcut into a gone group") << int(AddShortcutIntoGone) << home;
        const QString letters = QStringLiteral("Узел «Письма» удалён другой программой.");
        QTest::newRow("rename a group") << int(RenameGroup) << letters;
        QTest::newRow("rename a group deleted while the dialog is open")
            << int(RenameGroupDialogOpen) << letters;
        QTest::newRow("delete a group") << int(DeleteGroup) << letters;
        QTest::newRow("move a group") << int(MoveGroupDialog) << letters;
        QTest::newRow("drag a group onto a gone group") << int(DragGroupOntoGone) << home;
    }
    void goneRow() {
        QFETCH(int, command);
        QFETCH(QString, message);
        TMovesWindow f;
        const bool onShortcuts = command <= AddShortcutIntoGone;
        std::map<int, int> docs = f.DocGroups();
        std::map<int, int> parents = f.Parents();
        std::unique_ptr<TModalAnswer> answer;
        std::unique_ptr<TModalAnswer> move;
        bool dialogExpected = false;

        if (onShortcuts) {
            if (command == AddShortcutIntoGone) {
                f.SelectGroup(f.Home);
                DeleteElsewhere(f.Catalogue, "Group.db", f.Home);
                parents.erase(f.Home);
            } else {
                f.SelectGroup(f.Work);
                f.SelectItems(command == EditShortcut || command == EditShortcutDialogOpen
                                  ? QStringList{"План"}
                                  : QStringList{"Отчёт", "План"});
                if (command == DragShortcutsOntoGone) {
                    DeleteElsewhere(f.Catalogue, "Group.db", f.Home);
                    parents.erase(f.Home);
                } else if (command != EditShortcutDialogOpen) {
                    DeleteElsewhere(f.Catalogue, "Docs.db", f.Plan);
                    docs.erase(f.Plan);
                }
            }
        } else {
            f.SelectGroup(command == DragGroupOntoGone ? f.Hobby : f.Letters);
            if (command == DragGroupOntoGone) {
                DeleteElsewhere(f.Catalogue, "Group.db", f.Home);
                parents.erase(f.Home);
            } else if (command != RenameGroupDialogOpen) {
                DeleteElsewhere(f.Catalogue, "Group.db", f.Letters);
                parents.erase(f.Letters);
            }
        }

        switch (TCommand(command)) {
        case EditShortcut:
            answer = std::make_unique<TModalAnswer>([](QDialog*) {});
            QVERIFY(TriggerAction(f.W(), "actionEditShortcut"));
            break;
        case EditShortcutDialogOpen:
            dialogExpected = true;
            answer = std::make_unique<TModalAnswer>([&](QDialog* d) {
                auto* dialog = qobject_cast<TfmDocs*>(d);
                QVERIFY(dialog);
                QCOMPARE(dialog->FNameEdit->text(), QStringLiteral("План"));
                dialog->FNameEdit->selectAll();
                TypeText(dialog->FNameEdit, QStringLiteral("Чужой"));
                dialog->FPathEdit->SetFileName(QString::fromStdString(f.Catalogue.File("Docs.db")));
                QVERIFY(dialog->FOkButton->isEnabled());
                DeleteElsewhere(f.Catalogue, "Docs.db", f.Plan);
                QTest::mouseClick(dialog->FOkButton, Qt::LeftButton);
            });
            docs.erase(f.Plan);
            QVERIFY(TriggerAction(f.W(), "actionEditShortcut"));
            break;
        case DeleteShortcuts:
            QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
            docs.erase(f.Report);
            break;
        case MoveShortcutsDialog:
            dialogExpected = true;
            move = std::make_unique<TModalAnswer>([&](TfmMove* d) { Pick(d, f.Home, true); });
            QVERIFY(TriggerAction(f.W(), "actionMoveShortcut"));
            docs[f.Report] = f.Home;
            break;
        case DragShortcuts:
        case DragShortcutsOntoGone: {
            const QPoint at = f.PointOn(f.Home, htOnLabel);
            std::unique_ptr<QMimeData> data(f.ListDragData());
            SendDrop(f.Tree()->viewport(), data.get(), at);
            if (command == DragShortcuts) {
                docs[f.Report] = f.Home;
            }
            break;
        }
        case AddShortcutIntoGone:
            answer = std::make_unique<TModalAnswer>([](QDialog*) {});
            QVERIFY(TriggerAction(f.W(), "actionAddShortcut"));
            break;
        case RenameGroup:
            answer = std::make_unique<TModalAnswer>([](QDialog*) {});
            QVERIFY(TriggerAction(f.W(), "actionEditGroup"));
            break;
        case RenameGroupDialogOpen:
            dialogExpected = true;
            answer = std::make_unique<TModalAnswer>([&](QDialog* d) {
                auto* group = qobject_cast<TfmGroup*>(d);
                QVERIFY(group);
                group->FNameEdit->selectAll();
                TypeText(group->FNameEdit, QStringLiteral("Чужая"));
                DeleteElsewhere(f.Catalogue, "Group.db", f.Letters);
                QTest::mouseClick(group->FOkButton, Qt::LeftButton);
            });
            parents.erase(f.Letters);
            QVERIFY(TriggerAction(f.W(), "actionEditGroup"));
            break;
        case DeleteGroup:
            QVERIFY(TriggerAction(f.W(), "actionDeleteGroup"));
            break;
        case MoveGroupDialog:
            dialogExpected = true;
            move = std::make_unique<TModalAnswer>([&](TfmMove* d) { Pick(d, f.Home, true); });
            QVERIFY(TriggerAction(f.W(), "actionMoveGroup"));
            break;
        case DragGroupOntoGone: {
            const QPoint at = f.PointOn(f.Home, htOnLabel);
            std::unique_ptr<QMimeData> data(f.TreeDragData());
            SendDrop(f.Tree()->viewport(), data.get(), at);
            break;
        }
        }
        QCoreApplication::processEvents();
        if (answer)
            QCOMPARE(dialogExpected ? answer->Answered() : !answer->NoneCame(), dialogExpected);
        if (move)
            QVERIFY(move->Answered());

        QStringList errors;
        for (const auto& m : f.Platform.Messages->Log)
            if (m.Kind == QStringLiteral("error"))
                errors << m.Text;
        QCOMPARE(errors, QStringList{message});
        QVERIFY(f.DocGroups() == docs);
        QVERIFY(f.Parents() == parents);
        for (const TGroupRow& g : f.Catalogue.Groups())
            QVERIFY(g.Name != QStringLiteral("Чужая"));
        for (const TDocRow& d : f.Catalogue.Docs())
            QVERIFY(d.Name != QStringLiteral("Чужой"));
        QVERIFY(!f.W().CatalogueEditing());
        // The view shows what is stored: the tree the rows make, the list of the selected group.
        QVERIFY(TMovesWindow::TreeParents(f.Tree()) == f.RestartParents());
        QVERIFY(!f.Captions().contains(QStringLiteral("План")) || docs.count(f.Plan));
        const TTreeNode* selected = f.Tree()->Selected();
        QVERIFY(selected);
        QStringList expectedList;
        for (const TDocRow& d : f.Catalogue.Docs())
            if (selected->StateIndex == -1 || d.GroupID == selected->StateIndex)
                expectedList << d.Name;
        expectedList.sort();
        QCOMPARE(f.Captions(), expectedList);
    }

    // The selected row was deleted by another program and its ID given to a row of its own
    // (in the same group, or anywhere for find results): the command compares the stored row
    // with what was shown, refuses, leaves the other program's row as it is and shows the
    // catalogue as stored.
    void reusedId_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("message");
        const QString plan =
            QStringLiteral("Ярлык «План» изменён другой программой и оставлен как есть.");
        QTest::newRow("delete a shortcut") << int(DeleteInGroup) << plan;
        QTest::newRow("delete a found shortcut, the ID reused in another group")
            << int(DeleteFound) << plan;
        QTest::newRow("edit a shortcut") << int(EditInGroup) << plan;
        QTest::newRow("move a shortcut") << int(MoveInGroup) << plan;
        const QString letters =
            QStringLiteral("Узел «Письма» изменён другой программой и оставлен как есть.");
        QTest::newRow("delete a group") << int(DeleteAGroup) << letters;
        QTest::newRow("rename a group") << int(RenameAGroup) << letters;
        QTest::newRow("move a group") << int(MoveAGroup) << letters;
    }
    void reusedId() {
        QFETCH(int, command);
        QFETCH(QString, message);
        TMovesWindow f;
        std::unique_ptr<TModalAnswer> answer;
        if (command <= MoveInGroup) {
            if (command == DeleteFound) {
                QVERIFY(TriggerAction(f.W(), "actionFind"));
                f.W()
                    .findChild<QLineEdit*>(QStringLiteral("edFind"))
                    ->setText(QStringLiteral("План"));
                QTRY_COMPARE(f.Captions(), QStringList{"План"});
                ReuseElsewhere(f.Catalogue, "Docs.db", f.Plan, f.Home, "Чужой");
            } else {
                f.SelectGroup(f.Work);
                ReuseElsewhere(f.Catalogue, "Docs.db", f.Plan, f.Work, "Чужой");
            }
            f.SelectItems({"План"});
        } else {
            f.SelectGroup(f.Letters);
            ReuseElsewhere(f.Catalogue, "Group.db", f.Letters, f.Work, "Чужая");
        }
        const std::map<int, int> docs = f.DocGroups();
        const std::map<int, int> parents = f.Parents();
        switch (TReused(command)) {
        case DeleteInGroup:
        case DeleteFound:
            QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
            break;
        case EditInGroup:
            answer = std::make_unique<TModalAnswer>([](QDialog* d) {
                auto* dialog = qobject_cast<TfmDocs*>(d);
                QVERIFY(dialog);
                dialog->FNameEdit->selectAll();
                TypeText(dialog->FNameEdit, QStringLiteral("Новое"));
                QTest::mouseClick(dialog->FOkButton, Qt::LeftButton);
            });
            QVERIFY(TriggerAction(f.W(), "actionEditShortcut"));
            break;
        case MoveInGroup:
            answer = std::make_unique<TModalAnswer>([&](TfmMove* d) { Pick(d, f.Home, true); });
            QVERIFY(TriggerAction(f.W(), "actionMoveShortcut"));
            break;
        case DeleteAGroup:
            QVERIFY(TriggerAction(f.W(), "actionDeleteGroup"));
            break;
        case RenameAGroup:
            answer = std::make_unique<TModalAnswer>([](QDialog* d) {
                auto* group = qobject_cast<TfmGroup*>(d);
                QVERIFY(group);
                group->FNameEdit->selectAll();
                TypeText(group->FNameEdit, QStringLiteral("Новая"));
                QTest::mouseClick(group->FOkButton, Qt::LeftButton);
            });
            QVERIFY(TriggerAction(f.W(), "actionEditGroup"));
            break;
        case MoveAGroup:
            answer = std::make_unique<TModalAnswer>([&](TfmMove* d) { Pick(d, f.Home, true); });
            QVERIFY(TriggerAction(f.W(), "actionMoveGroup"));
            break;
        }
        QCoreApplication::processEvents();
        // the name dialogs are not opened on the other program's row
        if (command == EditInGroup || command == RenameAGroup)
            QVERIFY(answer->NoneCame());
        QStringList errors;
        for (const auto& m : f.Platform.Messages->Log)
            if (m.Kind == QStringLiteral("error"))
                errors << m.Text;
        QCOMPARE(errors, QStringList{message});
        // the other program's row is as it stored it
        QVERIFY(f.DocGroups() == docs);
        QVERIFY(f.Parents() == parents);
        for (const TGroupRow& g : f.Catalogue.Groups())
            QVERIFY(g.ID != f.Letters || g.Name == QStringLiteral("Чужая") ||
                    command <= MoveInGroup);
        for (const TDocRow& d : f.Catalogue.Docs())
            QVERIFY(d.ID != f.Plan || d.Name == QStringLiteral("Чужой") || command > MoveInGroup);
        QVERIFY(!f.W().CatalogueEditing());
        // the view shows what is stored
        QVERIFY(TMovesWindow::TreeParents(f.Tree()) == f.RestartParents());
        if (command > MoveInGroup)
            QCOMPARE(f.NodeById(f.Letters)->Text(), QStringLiteral("Чужая"));
        else if (command == DeleteFound)
            QCOMPARE(f.Captions(), QStringList{});
        else {
            const TTreeNode* selected = f.Tree()->Selected();
            QVERIFY(selected);
            QStringList expectedList;
            for (const TDocRow& d : f.Catalogue.Docs())
                if (d.GroupID == selected->StateIndex)
                    expectedList << d.Name;
            expectedList.sort();
            QCOMPARE(f.Captions(), expectedList);
        }
    }

    // Selecting a group while another program holds the shortcut table: after the wait (the
    // timers running through it) the failure names the file in Russian, and the tree goes back
    // to the group the list still shows; once the table is free the selection works again.
    void refillUnderALock() {
        TMovesWindow f;
        f.SelectGroup(f.Work);
        const QStringList before = f.Captions();
        const QString filter = f.W().DocTable()->Filter();
        SQLite::Database holder(f.Catalogue.File("Docs.db"), SQLite::OPEN_READWRITE);
        // The exclusive transaction stays open until the ROLLBACK below, so the refill meets the
        // lock for its whole wait.
        holder.exec("BEGIN EXCLUSIVE");
        // The timer fires only if events are processed during the wait. A wait that simply slept
        // would leave the count near 0, while 5 ticks of 20 ms mean about 100 ms with the event
        // loop running.
        int ticks = 0;
        QTimer clock;
        clock.setInterval(20);
        QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
        clock.start();
        // It stays empty if nothing is thrown, so a selection that wrongly succeeds fails the
        // comparison below.
        QString message;
        try {
            f.SelectGroup(f.Home);
        } catch (const EDatabaseError& e) {
            message = e.Message();
        }
        clock.stop();
        QCOMPARE(message, QStringLiteral("Каталог занят другой программой: ") +
                              QString::fromStdString(f.Catalogue.File("Docs.db")));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        // The failed selection must be undone as a whole: tree node, captions and table filter all
        // belong to Work again, or the list would show one group under the name of another.
        QCOMPARE(f.Tree()->Selected(), f.NodeById(f.Work));
        QCOMPARE(f.Captions(), before);
        QCOMPARE(f.W().DocTable()->Filter(), filter);
        QVERIFY(ChildOf<TShortcutListView>(f.W(), "ListView")->isVisible());
        holder.exec("ROLLBACK");
        // Going to Home and back shows that the failure left nothing behind that blocks later
        // refills.
        f.SelectGroup(f.Home);
        QCOMPARE(f.Captions(), QStringList{"Счета"});
        f.SelectGroup(f.Work);
        QCOMPARE(f.Captions(), before);
    }

    // A close asked for during the wait (the window manager's button) would run the close
    // handler inside the command: it is held back and done once the command is over.
    void closeDuringTheWaitIsHeldBack() {
        TMovesWindow f;
        f.SelectGroup(f.Work);
        SQLite::Database holder(f.Catalogue.File("Docs.db"), SQLite::OPEN_READWRITE);
        holder.exec("BEGIN EXCLUSIVE");
        bool closedInside = true;
        // the first events the program handles while it waits for the lock: the close comes
        // inside the wait however slow the machine is
        QTimer::singleShot(0, [&] {
            f.W().close();
            closedInside = !f.W().isVisible();
        });
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.SelectGroup(f.Home));
        holder.exec("ROLLBACK");
        QVERIFY(!closedInside);
        QVERIFY(f.W().isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!f.W().isVisible(), TestWaitMs);
    }

    // A drop stored as one transaction: refused by a lock, no file of it is added, and the
    // message says so.
    void refusedDropAddsNothing() {
        TMovesWindow f;
        f.SelectGroup(f.Home);
        const auto before = f.DocGroups();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/x/one.txt")),
                      QUrl::fromLocalFile(QStringLiteral("/x/two.txt"))});
        SQLite::Database holder(f.Catalogue.File("Docs.db"), SQLite::OPEN_READWRITE);
        holder.exec("BEGIN EXCLUSIVE");
        // the drop is an event: its failure leaves through the application's report
        auto* app = static_cast<TApplication*>(QCoreApplication::instance());
        app->SetMessages(f.Platform.Messages);
        SendDrop(&f.W(), &data, QPoint(10, 10));
        app->SetMessages(nullptr);
        holder.exec("ROLLBACK");
        // (the catalogue's backup before its first write, refused by the lock too, is said first)
        QCOMPARE(f.Platform.Messages->Texts().value(f.Platform.Messages->Texts().size() - 1),
                 TApplication::ErrorReportText(
                     QStringLiteral("Ярлыки не добавлены: Каталог занят другой программой: ") +
                     QString::fromStdString(f.Catalogue.File("Docs.db"))));
        f.Platform.Messages->Log.clear();
        QVERIFY(f.DocGroups() == before);
        QCOMPARE(f.Captions(), QStringList{"Счета"});
        QVERIFY(SendDrop(&f.W(), &data, QPoint(10, 10)));
        QCOMPARE(f.Captions(), (QStringList{"one.txt", "two.txt", "Счета"}));
    }

    // Groups whose stored parents form a cycle show at the top level; a move of one of them,
    // or of a group under them, stores what the tree shows, so a restart shows the same tree.
    // A group whose Parent names no group keeps its row.
    void moveOutOfAStoredCycle_data() {
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("drag");
        QTest::newRow("one of the cycle under a group") << "A"
                                                        << "Home" << false;
        QTest::newRow("the other of the cycle under a group") << "B"
                                                              << "Home" << false;
        QTest::newRow("a group into the cycle's group") << "Hobby"
                                                        << "A" << false;
        QTest::newRow("one of the cycle dragged onto a group") << "A"
                                                               << "Hobby" << true;
    }
    void moveOutOfAStoredCycle() {
        QFETCH(QString, moved);
        QFETCH(QString, target);
        QFETCH(bool, drag);
        TMovesWindow f(false);
        const int a = f.Catalogue.AddGroup(0, QStringLiteral("A"));
        const int b = f.Catalogue.AddGroup(a, QStringLiteral("B"));
        const int c = f.Catalogue.AddGroup(b, QStringLiteral("C"));
        const int lost = f.Catalogue.AddGroup(9999, QStringLiteral("Lost"));
        {
            SQLite::Database db(f.Catalogue.File("Group.db"), SQLite::OPEN_READWRITE);
            db.exec("UPDATE \"Group\" SET Parent = " + std::to_string(b) +
                    " WHERE ID = " + std::to_string(a));
        }
        f.Open();
        auto id = [&](const QString& name) {
            return name == "A"       ? a
                   : name == "B"     ? b
                   : name == "Home"  ? f.Home
                   : name == "Hobby" ? f.Hobby
                                     : -2;
        };
        f.SelectGroup(id(moved));
        if (drag) {
            std::unique_ptr<QMimeData> data(f.TreeDragData());
            QVERIFY(SendDrop(f.Tree()->viewport(), data.get(), f.PointOn(id(target), htOnLabel)));
        } else {
            TModalAnswer answer([&](TfmMove* d) { Pick(d, id(target), true); });
            QVERIFY(TriggerAction(f.W(), "actionMoveGroup"));
            QVERIFY(answer.Answered());
        }
        const auto shown = TMovesWindow::TreeParents(f.Tree());
        QCOMPARE(shown.at(id(moved)), id(target));
        QCOMPARE(shown.at(c), b);
        QVERIFY(f.RestartParents() == shown);
        QCOMPARE(f.Parents().at(lost), 9999);
        QVERIFY(f.Platform.Messages->Log.isEmpty());
    }

    // A stored group name longer than the dialog's field: OK without a change keeps the row,
    // and the tree shows what the row holds, as after a restart.
    void renameKeepsALongStoredName() {
        TMovesWindow f(false);
        const QString longName = QString(40, QChar(0x0416));
        const int g = f.Catalogue.AddGroup(0, longName);
        f.Open();
        f.SelectGroup(g);
        TModalAnswer answer([](QDialog* d) {
            auto* group = qobject_cast<TfmGroup*>(d);
            QVERIFY(group);
            QTest::mouseClick(group->FOkButton, Qt::LeftButton);
        });
        QVERIFY(TriggerAction(f.W(), "actionEditGroup"));
        QVERIFY(answer.Answered());
        QString stored;
        for (const TGroupRow& row : f.Catalogue.Groups())
            if (row.ID == g)
                stored = row.Name;
        QCOMPARE(stored, longName);
        QCOMPARE(f.NodeById(g)->Text(), stored);
    }
};

int main(int argc, char** argv) {
    // The application object must exist before any test creates a window, and it outlives the test
    // object because it is declared first.
    TApplication app(argc, argv);
    TestStaleRows test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_StaleRows.moc"
