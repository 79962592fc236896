// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo of steps whose rows another program changed behind the window's back (plain SQL
// on the real table files): a change of a column the step never wrote lets it through; a change
// of its own columns, a deleted row or a taken ID refuses it and drops it from the history; a
// group the step would delete while another program's rows are in it is refused as the window's
// own delete refuses it. After a refusal the window shows the rows as stored.
#include "support/Rows.h"
#include "support/UndoWindow.h"
#include <algorithm>

using namespace UndoRows;

namespace {

// The view shows what the tables hold: every group in the tree, and the list of the selected
// group (the whole catalogue at the root).
void ShowsStored(TUndoWindow& f) {
    QStringList tree, stored;
    for (int i = 1; i < f.Tree()->NodeCount(); ++i)
        tree << f.Tree()->NodeAt(i)->Text();
    for (const TGroupRow& g : f.Catalogue.Groups())
        stored << g.Name;
    tree.sort();
    stored.sort();
    QCOMPARE(tree, stored);
    const TTreeNode* selected = f.Tree()->Selected();
    QVERIFY(selected);
    QStringList list, docs;
    for (int i = 0; i < f.List()->Count(); ++i)
        list << f.List()->Item(i)->Caption();
    for (const TDocRow& d : f.Catalogue.Docs())
        if (selected->StateIndex == -1 || d.GroupID == selected->StateIndex)
            docs << d.Name;
    list.sort();
    docs.sort();
    QCOMPARE(list, docs);
}

// The statements of the other program: "file|sql" separated by ";;".
void Elsewhere(TUndoWindow& f, const QString& statements) {
    for (const QString& s : statements.split(QStringLiteral(";;"))) {
        const QStringList part = s.split(QLatin1Char('|'));
        Exec(f.Catalogue, part[0].toUtf8().constData(), part[1].toUtf8().constData());
    }
}

} // namespace

class TestUndoConflicts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Another program changed a column the step never wrote: the step goes through, writes
    // back only its own columns and keeps the other program's change.
    void otherColumnsDoNotRefuse_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("notes of a renamed shortcut")
            << "edit Работа A Альфа"
            << "Docs.db|UPDATE Docs SET Notes = 'чужое' WHERE ID = 1"
            << "Docs.db"
            << "SELECT Name, Notes FROM Docs WHERE ID = 1"
            << "A:чужое";
        QTest::newRow("notes of a moved shortcut")
            << "move Работа Дом B"
            << "Docs.db|UPDATE Docs SET Notes = 'чужое' WHERE ID = 2"
            << "Docs.db"
            << "SELECT GroupID, Notes FROM Docs WHERE ID = 2"
            << "1:чужое";
        QTest::newRow("the parent of a renamed group")
            << "gren Работа Служба"
            << "Group.db|UPDATE \"Group\" SET Parent = 3 WHERE ID = 1"
            << "Group.db"
            << "SELECT Name, Parent FROM \"Group\" WHERE ID = 1"
            << "Работа:3";
    }
    void otherColumnsDoNotRefuse() {
        QFETCH(QString, command);
        QFETCH(QString, elsewhere);
        QFETCH(QString, file);
        QFETCH(QString, query);
        QFETCH(QString, expected);
        TUndoWindow f;
        f.Run(command);
        Elsewhere(f, elsewhere);
        f.Undo();
        QVERIFY2(f.Platform.Messages->Log.isEmpty(),
                 qPrintable(f.Platform.Messages->Texts().join(QLatin1Char('\n'))));
        QVERIFY(f.Status().startsWith(QStringLiteral("Отменено: ")));
        const std::string table = f.Catalogue.File(file.toUtf8().constData());
        QCOMPARE(TestRows::Rows(table, query.toUtf8().constData()), QStringList{expected});
        ShowsStored(f);
    }

    // A step whose own rows another program changed is refused, changes nothing and leaves
    // the history: the status bar says so, the view shows the rows as stored, and the next
    // Ctrl+Z undoes the step before it.
    void refusedStepIsDropped_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("message");
        QTest::newRow("the name of a renamed shortcut")
            << "edit Работа A Альфа"
            << "Docs.db|UPDATE Docs SET Name = 'Бета' WHERE ID = 1"
            << "Нельзя отменить изменение ярлыка «Альфа»: ярлык «Альфа» изменён другой "
               "программой.";
        QTest::newRow("one of three moved shortcuts deleted")
            << "move Работа Дом A B C"
            << "Docs.db|DELETE FROM Docs WHERE Name = 'B'"
            << "Нельзя отменить перемещение 3 ярлыков: ярлык «B» удалён другой программой.";
        QTest::newRow("the ID of a deleted shortcut taken")
            << "del Работа C"
            << "Docs.db|INSERT INTO Docs (ID, GroupID, Name) VALUES (3, 0, 'чужой')"
            << "Нельзя отменить удаление ярлыка «C»: номер 3 занят ярлыком «чужой» другой "
               "программы.";
        QTest::newRow("a renamed group renamed again")
            << "gren Работа Служба"
            << "Group.db|UPDATE \"Group\" SET Name = 'Офис' WHERE ID = 1"
            << "Нельзя отменить переименование группы «Служба»: группа «Служба» изменена "
               "другой программой.";
    }
    void refusedStepIsDropped() {
        QFETCH(QString, command);
        QFETCH(QString, elsewhere);
        QFETCH(QString, message);
        TUndoWindow f;
        const QStringList first = Snapshot(f.Catalogue);
        f.Run(QStringLiteral("gren Пусто Пустая"));
        f.Run(command);
        Elsewhere(f, elsewhere);
        const QStringList changed = Snapshot(f.Catalogue);
        f.Undo();
        QCOMPARE(Snapshot(f.Catalogue), changed);
        QCOMPARE(f.Platform.Messages->Texts().last(),
                 message + QStringLiteral(" Шаг убран из истории."));
        QVERIFY2(f.Status().startsWith(QStringLiteral("Убрано из истории: ")),
                 qPrintable(f.Status()));
        ShowsStored(f);
        // the step before it is undone next
        f.Undo();
        QCOMPARE(f.Status(), QStringLiteral("Отменено: переименование группы «Пустая»"));
        QCOMPARE(f.Platform.Messages->Texts().filter(QStringLiteral("Нельзя")).size(), 1);
        QStringList expected = changed;
        expected.replaceInStrings(QStringLiteral("'Пустая'"), QStringLiteral("'Пусто'"));
        QCOMPARE(Snapshot(f.Catalogue), expected);
        f.Undo();
        QCOMPARE(f.Status(), QStringLiteral("Нечего отменять"));
        // the dropped step's rows stay as the other program left them
        QVERIFY(Snapshot(f.Catalogue) != first);
    }

    // Undoing the add of a group, or redoing its delete, while another program has put
    // subgroups or shortcuts into it: refused with what is inside, as the window's own delete
    // of a group that is not empty is refused.
    // A step refused for a cause that may pass (the files locked by another program) stays
    // where it is, for the journal's steps and the bin's: once the lock goes it is undone.
    void lockedStepStays_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("undone");
        QTest::newRow("a rename") << "edit Работа A Альфа"
                                  << "Отменено: изменение ярлыка «Альфа»";
        QTest::newRow("a delete into the bin") << "del Работа A B"
                                               << "Отменено: удаление 2 ярлыков";
    }
    void lockedStepStays() {
        QFETCH(QString, command);
        QFETCH(QString, undone);
        TUndoWindow f;
        const QStringList before = Snapshot(f.Catalogue);
        f.Run(command);
        const QStringList changed = Snapshot(f.Catalogue);
        {
            SQLite::Database docs(f.Catalogue.File("Docs.db"), SQLite::OPEN_READWRITE);
            docs.exec("BEGIN EXCLUSIVE");
            f.Undo();
            docs.exec("ROLLBACK");
        }
        QCOMPARE(f.Platform.Messages->Texts().filter(QStringLiteral("Нельзя отменить")).size(), 1);
        QVERIFY(!f.Platform.Messages->Texts().last().contains(QStringLiteral("Шаг убран")));
        QCOMPARE(Snapshot(f.Catalogue), changed);
        f.Undo();
        QCOMPARE(f.Status(), undone);
        QCOMPARE(Snapshot(f.Catalogue), before);
    }

    void notEmptyGroupIsNotDeleted_data() {
        QTest::addColumn<bool>("redoDelete");
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<QString>("message");
        // the new group "Гараж" is the fifth; "Пусто" is the third
        const QString subgroup =
            QStringLiteral("Group.db|INSERT INTO \"Group\" (Parent, Name) VALUES (5, 'Сарай')");
        const QString shortcut = QStringLiteral(
            "Docs.db|INSERT INTO Docs (GroupID, Name, Path) VALUES (5, 'План', '/x')");
        QTest::newRow("a subgroup and a shortcut")
            << false << subgroup + ";;" + shortcut
            << "Нельзя отменить добавление группы «Гараж»: группа «Гараж» не пуста, в ней группа "
               "«Сарай» и ярлык «План».";
        QTest::newRow("a shortcut")
            << false << shortcut
            << "Нельзя отменить добавление группы «Гараж»: группа «Гараж» не пуста, в ней ярлык "
               "«План».";
        QString five;
        for (int i = 1; i <= 5; ++i)
            five += QStringLiteral(";;Group.db|INSERT INTO \"Group\" (Parent, Name) VALUES (5, "
                                   "'%1')")
                        .arg(i);
        QTest::newRow("five subgroups") << false << five.mid(2)
                                        << "Нельзя отменить добавление группы «Гараж»: группа "
                                           "«Гараж» не пуста, в ней группы «1», «2», «3» и ещё 2.";
        QTest::newRow("redo of a delete, a shortcut put in")
            << true << "Docs.db|INSERT INTO Docs (GroupID, Name, Path) VALUES (3, 'План', '/x')"
            << "Нельзя повторить удаление группы «Пусто»: группа «Пусто» не пуста, в ней ярлык "
               "«План».";
    }
    void notEmptyGroupIsNotDeleted() {
        QFETCH(bool, redoDelete);
        QFETCH(QString, elsewhere);
        QFETCH(QString, message);
        TUndoWindow f;
        if (redoDelete) {
            f.Run(QStringLiteral("gdel Пусто"));
            f.Undo();
        } else {
            f.Run(QStringLiteral("gadd root Гараж"));
            QCOMPARE(TestRows::Rows(f.Catalogue.File("Group.db"),
                                    "SELECT ID FROM \"Group\" WHERE Name = 'Гараж'"),
                     QStringList{"5"});
        }
        Elsewhere(f, elsewhere);
        const QStringList changed = Snapshot(f.Catalogue);
        if (redoDelete)
            f.Redo(false);
        else
            f.Undo();
        QCOMPARE(Snapshot(f.Catalogue), changed);
        QCOMPARE(f.Platform.Messages->Texts().filter(QStringLiteral("Нельзя")),
                 QStringList{message + QStringLiteral(" Шаг убран из истории.")});
        ShowsStored(f);
        // nothing more to do that way
        if (redoDelete)
            f.Redo(false);
        else
            f.Undo();
        QCOMPARE(f.Status(), redoDelete ? QStringLiteral("Нечего повторять")
                                        : QStringLiteral("Нечего отменять"));
        QCOMPARE(Snapshot(f.Catalogue), changed);
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TestUndoConflicts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_UndoConflicts.moc"
