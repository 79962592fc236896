// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo through the real window on a real catalogue: command sequences made with the
// keys and dialogs a user would use, each step undone and redone in turn and the tables compared
// with what they held (every column, every ID).
#include "support/UndoWindow.h"

using namespace UndoRows;

// Plays each data row's commands through a new TUndoWindow and keeps a Snapshot before the first
// and after each one. That list is the yardstick for the rest of the test: states[i] is the
// catalogue before command i, states[i + 1] the one after it. The test walks the list back with
// Undo, forward with Redo, tries one step past either end, and last makes a new command after an
// undo.
class TestUndo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepByStep_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("lastUndone");     // the status after undoing the last step
        QTest::addColumn<QStringList>("shownAfter"); // the shortcuts selected after that undo

        QTest::newRow("deleting several shortcuts is one step")
            << QStringList{"del Работа A B C"} << "Отменено: удаление 3 ярлыков"
            << QStringList{"A", "B", "C"};
        // The added row must get its own ID back on redo too, since the snapshots compare IDs.
        QTest::newRow("a deleted row comes back with its ID, a later one keeps a new ID")
            << QStringList{"del Работа B", "add Работа Новый", "edit Работа A Альфа"}
            << "Отменено: изменение ярлыка «Альфа»" << QStringList{"A"};
        QTest::newRow("moves of shortcuts and a drop of files")
            << QStringList{"move Работа Дом A C", "drop Пусто x.txt y.txt", "del Дом A"}
            << "Отменено: удаление ярлыка «A»" << QStringList{"A"};
        QTest::newRow("group commands")
            << QStringList{"gadd Дом Гараж", "gren Работа Служба", "gmove Сад root", "gdel Пусто"}
            << "Отменено: удаление группы «Пусто»" << QStringList{};
        QTest::newRow("shortcuts into a new group, the group moved")
            << QStringList{"gadd root Архив", "move Работа Архив A B", "gmove Архив Дом",
                           "del Архив A"}
            << "Отменено: удаление ярлыка «A»" << QStringList{"A"};
        // 21 takes the singular form «ярлыка» in Russian, where the 3 of the first row takes
        // «ярлыков».
        QTest::newRow("21 shortcuts dropped")
            << QStringList{"drop Дом 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21"}
            << "Отменено: добавление 21 ярлыка" << QStringList{};
    }
    void stepByStep() {
        QFETCH(QStringList, commands);
        QFETCH(QString, lastUndone);
        QFETCH(QStringList, shownAfter);
        TUndoWindow f;
        QList<QStringList> states{Snapshot(f.Catalogue)};
        for (const QString& command : commands) {
            f.Run(command);
            states << Snapshot(f.Catalogue);
            // A command that changed nothing would make the undo and redo comparisons below pass
            // without proving anything.
            QVERIFY2(states.last() != states[states.size() - 2], qPrintable(command));
        }
        QVERIFY(f.Platform.Messages->Texts().filter(QStringLiteral("Ошибка")).isEmpty());

        // With 4 commands there are 5 states: i starts at 3, and the first undo must bring back
        // states[3]. The index is signed, so the loop can end at -1.
        for (qsizetype i = commands.size() - 1; i >= 0; --i) {
            f.Undo();
            QCOMPARE(Snapshot(f.Catalogue), states[i]);
            if (i == commands.size() - 1) {
                QCOMPARE(f.Status(), lastUndone);
                // An empty list means the selection is not checked, not that nothing may be
                // selected.
                if (!shownAfter.isEmpty())
                    QCOMPARE(f.SelectedShortcuts(), shownAfter);
            }
        }
        // One undo more than there were commands must only set the status and leave the tables
        // alone.
        f.Undo();
        QCOMPARE(f.Status(), QStringLiteral("Нечего отменять"));
        QCOMPARE(Snapshot(f.Catalogue), states.first());

        for (qsizetype i = 1; i < states.size(); ++i) {
            // The argument alternates, false for step 1 and true for step 2, so rows with several
            // commands use both forms.
            f.Redo(i % 2 == 0);
            QCOMPARE(Snapshot(f.Catalogue), states[i]);
            QVERIFY(f.Status().startsWith(QStringLiteral("Повторено: ")));
        }
        f.Redo(false);
        QCOMPARE(f.Status(), QStringLiteral("Нечего повторять"));
        // a new command after an undo drops what could be redone
        f.Undo();
        // No row deletes or renames Дом, so this command suits them all.
        f.Run(QStringLiteral("add Дом Ещё"));
        const QStringList afterNew = Snapshot(f.Catalogue);
        f.Redo(false);
        QCOMPARE(Snapshot(f.Catalogue), afterNew);
        QVERIFY(f.Platform.Messages->Texts().filter(QStringLiteral("Нельзя")).isEmpty());
    }
};

// QTEST_MAIN would create a Qt application object of its own; here it is a TApplication, which
// exists before the test and outlives it.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TestUndo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Undo.moc"
