// SPDX-License-Identifier: GPL-3.0-or-later
// Undo and redo through the real window on a real catalogue: command sequences made with the
// keys and dialogs a user would use, each step undone and redone in turn and the tables compared
// with what they held (every column, every ID); steps whose rows another program changed.
#include "app/Application.h"
#include "controls/StatusBar.h"
#include "shortcuts/FilenameEdit.h"
#include "support/TestWindow.h"
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

namespace {

// Every row of both tables, each value as SQL spells it (so 1 and '1' differ), in ID order.
QStringList Snapshot(const TTestCatalogue& c) {
    // Both tables go into one list, the prefix G or D telling their rows apart. quote() spells a
    // null as the word NULL; without it one null column would make the whole joined row null.
    QStringList rows;
    for (const auto& [file, sql] :
         {std::pair{"Group.db", "SELECT 'G ' || quote(ID) || '|' || quote(Parent) || '|' || "
                                "quote(Name) FROM \"Group\" ORDER BY ID"},
          std::pair{"Docs.db", "SELECT 'D ' || quote(ID) || '|' || quote(GroupID) || '|' || "
                               "quote(Name) || '|' || quote(Path) || '|' || quote(Notes) "
                               "FROM Docs ORDER BY ID"}}) {
        // Opened for reading and closed at the end of each pass, so no connection of the test
        // stays on the file when the window next writes.
        SQLite::Database db(c.File(file), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, sql);
        while (st.executeStep())
            rows << QString::fromStdString(st.getColumn(0).getString());
    }
    return rows;
}

// Changes a table over a connection of its own, as another program would: the window's undo steps
// know nothing of it. The connection is closed on return, before the window is used again.
void Exec(const TTestCatalogue& c, const char* file, const char* sql) {
    SQLite::Database db(c.File(file), SQLite::OPEN_READWRITE);
    db.exec(sql);
}

} // namespace

// Drives the window with short text commands and takes a Snapshot() around each one. stepByStep
// walks back and forth through the recorded snapshots; the other test alters a row between a
// command and its undo and expects a refusal that changes nothing. Every data row builds a new
// TFixture, so IDs and history start afresh.
class TestUndo : public QObject {
    Q_OBJECT

    // "Работа" with shortcuts A, B, C; "Дом" with D and its child group "Сад"; "Пусто".
    struct TFixture : TTestWindow {
        // The rows are added before Open(), so the window finds them at its start. Shortcuts A, B,
        // C and D get the IDs 1 to 4, and a data row below relies on C being 3.
        TFixture() {
            const QString file = MakeFile(QStringLiteral("a.txt"));
            const int work = Catalogue.AddGroup(0, QStringLiteral("Работа"));
            const int home = Catalogue.AddGroup(0, QStringLiteral("Дом"));
            Catalogue.AddGroup(0, QStringLiteral("Пусто"));
            Catalogue.AddGroup(home, QStringLiteral("Сад"));
            Catalogue.AddDoc(work, QStringLiteral("A"), file, QStringLiteral("заметка A"));
            Catalogue.AddDoc(work, QStringLiteral("B"), file);
            Catalogue.AddDoc(work, QStringLiteral("C"), file);
            Catalogue.AddDoc(home, QStringLiteral("D"), file);
            Open();
            W().show();
            // an error that leaves a command is recorded as the program would show it
            static_cast<TApplication*>(QCoreApplication::instance())
                ->SetMessages(Platform.Messages);
        }
        // The application outlives the fixture, so the recorder is taken out of it before the
        // fixture's members are destroyed.
        ~TFixture() {
            static_cast<TApplication*>(QCoreApplication::instance())->SetMessages(nullptr);
        }
        TGroupTreeView* Tree() {
            return W().findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
        }
        TShortcutListView* List() {
            return W().findChild<TShortcutListView*>(QStringLiteral("ListView"));
        }
        QString Status() {
            return W().findChild<TStatusBar*>(QStringLiteral("StatusBar"))->Panel(0).Text;
        }
        // "root" stands for node 0 whatever its caption; other names match by text, the first one
        // winning. The tree is a parameter because the move dialog has one of its own.
        TTreeNode* Node(TGroupTreeView* tree, const QString& name) {
            for (int i = 0; i < tree->NodeCount(); ++i)
                if (name == QLatin1String("root") ? i == 0 : tree->NodeAt(i)->Text() == name)
                    return tree->NodeAt(i);
            return nullptr;
        }
        void ShowGroup(const QString& name) {
            TTreeNode* node = Node(Tree(), name);
            QVERIFY2(node, qPrintable(name));
            Tree()->Select(node);
        }
        // Clears the old selection first, so that exactly the shortcuts with these captions end up
        // selected. A name not in the list is passed over.
        void SelectShortcuts(const QStringList& names) {
            List()->ClearSelection();
            for (int i = 0; i < List()->Count(); ++i)
                if (names.contains(List()->Item(i)->Caption()))
                    List()->Item(i)->SetSelected(true);
        }
        // Captions in row order, not in the order of selecting, so expected lists must be written
        // in row order.
        QStringList SelectedShortcuts() {
            QStringList out;
            for (int i = 0; i < List()->Count(); ++i)
                if (List()->Item(i)->Selected())
                    out << List()->Item(i)->Caption();
            return out;
        }
        QWidget* ListFocus() { return List()->ActiveView(); }

        // Answers the name dialog of a shortcut or a group; a new shortcut gets a path.
        std::unique_ptr<TModalAnswer> AnswerName(const QString& name) {
            // Must be made before the key that opens the dialog: the key press does not return
            // until the modal dialog closes, and this function runs meanwhile. The name is
            // captured by value because AnswerName has returned by then.
            return std::make_unique<TModalAnswer>([this, name](QDialog* d) {
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("edName"));
                QVERIFY(edit);
                // Selects the present name, so that typing replaces it when something is renamed.
                edit->selectAll();
                TypeText(edit, name);
                auto* path = d->findChild<TFilenameEdit*>(QStringLiteral("FilenameEdit"));
                // A dialog without this field, as for a group, is left alone, and an edited
                // shortcut keeps its path. Only an empty path is filled: "Новый" gets a file
                // "Новый.txt".
                if (path && path->FileName().isEmpty())
                    path->SetFileName(MakeFile(name + QStringLiteral(".txt")));
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnOK")),
                                  Qt::LeftButton);
            });
        }
        // Answers the move dialog with the group of this name.
        std::unique_ptr<TModalAnswer> AnswerMove(const QString& target) {
            return std::make_unique<TModalAnswer>([this, target](QDialog* d) {
                auto* tree = d->findChild<TGroupTreeView*>(QStringLiteral("tvMove"));
                QVERIFY(tree);
                tree->Select(Node(tree, target));
                QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("BtnOK")),
                                  Qt::LeftButton);
            });
        }
        // Reads the result before destroying the answer; the caller's pointer is null afterwards.
        bool AnsweredAll(std::unique_ptr<TModalAnswer>& answer) {
            const bool ok = answer->Answered() && !answer->Left;
            answer.reset();
            return ok;
        }

        // One command as "verb group arguments…".
        void Run(const QString& command) {
            // Split at single spaces, so names cannot contain any. "move Работа Дом A C" shows
            // "Работа", takes "Дом" as the target and selects A and C from the fourth word on.
            const QStringList w = command.split(QLatin1Char(' '));
            const QString verb = w[0];
            ShowGroup(w[1]);
            // the commands of Ctrl+M and F2 follow the focus
            QApplication::setActiveWindow(&W());
            (verb.startsWith(QLatin1Char('g')) ? static_cast<QWidget*>(Tree()) : ListFocus())
                ->setFocus();
            // Stays null for "del", "gdel" and "drop", which open no dialog that needs an answer
            // here. The other verbs set it before they send their key.
            std::unique_ptr<TModalAnswer> answer;
            if (verb == QLatin1String("del")) {
                SelectShortcuts(w.mid(2));
                // The question about deleting reaches the message recorder and not a TModalAnswer;
                // the check at the end of Run() counts it.
                QTest::keyClick(ListFocus(), Qt::Key_Delete);
            } else if (verb == QLatin1String("add")) {
                answer = AnswerName(w[2]);
                QTest::keyClick(ListFocus(), Qt::Key_Insert);
            } else if (verb == QLatin1String("edit")) {
                SelectShortcuts({w[2]});
                answer = AnswerName(w[3]);
                QTest::keyClick(ListFocus(), Qt::Key_F2);
            } else if (verb == QLatin1String("move")) {
                SelectShortcuts(w.mid(3));
                answer = AnswerMove(w[2]);
                QTest::keyClick(ListFocus(), Qt::Key_M, Qt::ControlModifier);
            } else if (verb == QLatin1String("drop")) {
                // Outlives the three events below, which hold just a pointer to it.
                QMimeData mime;
                QList<QUrl> urls;
                // Each name becomes a real file, so the dropped URLs point at something that
                // exists.
                for (const QString& name : w.mid(2))
                    urls << QUrl::fromLocalFile(MakeFile(name));
                mime.setUrls(urls);
                // enter, move and drop at one point, as a drag from the file manager arrives
                const QPoint at(20, 20);
                QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&W(), &enter);
                QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&W(), &move);
                QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&W(), &drop);
                // Tells a drop the window took from one it ignored.
                QVERIFY2(drop.isAccepted(), qPrintable(command));
            } else if (verb == QLatin1String("gadd")) {
                answer = AnswerName(w[2]);
                QTest::keyClick(Tree(), Qt::Key_Insert, Qt::ControlModifier);
            } else if (verb == QLatin1String("gren")) {
                answer = AnswerName(w[2]);
                QTest::keyClick(Tree(), Qt::Key_F2);
            } else if (verb == QLatin1String("gdel")) {
                QTest::keyClick(Tree(), Qt::Key_Delete, Qt::ControlModifier);
            } else if (verb == QLatin1String("gmove")) {
                answer = AnswerMove(w[2]);
                QTest::keyClick(Tree(), Qt::Key_M, Qt::ControlModifier);
            } else {
                QFAIL(qPrintable(command));
            }
            // The key press has returned by now, so the dialog must have been opened and answered.
            if (answer)
                QVERIFY2(AnsweredAll(answer), qPrintable(command));
            // Every message so far must be a question about deleting. Two deletions give 2 and 2;
            // an error message after them would give 2 and 3 and fail. The log is not cleared
            // between commands, so this covers the whole run.
            QVERIFY2(Platform.Messages->Texts().filter(QStringLiteral("Вы действительно")).size() ==
                         Platform.Messages->Log.size(),
                     qPrintable(Platform.Messages->Texts().join(QLatin1Char('\n'))));
        }
        // Undo is pressed in the tree and redo in the list, so both places must reach the same
        // history.
        void Undo() { QTest::keyClick(Tree(), Qt::Key_Z, Qt::ControlModifier); }
        void Redo(bool shifted) {
            if (shifted)
                QTest::keyClick(ListFocus(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            else
                QTest::keyClick(ListFocus(), Qt::Key_Y, Qt::ControlModifier);
        }
    };

private Q_SLOTS:
    // Each command must change a table, as stepByStep() fails on one that leaves the snapshot as
    // it was.
    void stepByStep_data() {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("lastUndone");     // the status after undoing the last step
        QTest::addColumn<QStringList>("shownAfter"); // the shortcuts selected after that undo

        QTest::newRow("deleting several shortcuts is one step")
            << QStringList{"del Работа A B C"} << "Отменено: удаление 3 ярлыков"
            << QStringList{"A", "B", "C"};
        // Snapshots include the IDs, so redoing the addition must give "Новый" the same ID it had
        // at first, although B was absent when it was added.
        QTest::newRow("a deleted row comes back with its ID, a later one keeps a new ID")
            << QStringList{"del Работа B", "add Работа Новый", "edit Работа A Альфа"}
            << "Отменено: изменение ярлыка «Альфа»" << QStringList{"A"};
        QTest::newRow("moves of shortcuts and a drop of files")
            << QStringList{"move Работа Дом A C", "drop Пусто x.txt y.txt", "del Дом A"}
            << "Отменено: удаление ярлыка «A»" << QStringList{"A"};
        // No shortcut is expected to be selected after a group command is undone; the empty list
        // turns that check off.
        QTest::newRow("group commands")
            << QStringList{"gadd Дом Гараж", "gren Работа Служба", "gmove Сад root", "gdel Пусто"}
            << "Отменено: удаление группы «Пусто»" << QStringList{};
        // Here "root" is the group to show, so the new group goes to the top. The later steps then
        // work on a group that did not exist at the start and that undo removes again.
        QTest::newRow("shortcuts into a new group, the group moved")
            << QStringList{"gadd root Архив", "move Работа Архив A B", "gmove Архив Дом",
                           "del Архив A"}
            << "Отменено: удаление ярлыка «A»" << QStringList{"A"};
        // The wording follows the last digit: 21 takes "ярлыка" as 1 would, while 3 takes
        // "ярлыков".
        QTest::newRow("21 shortcuts dropped")
            << QStringList{"drop Дом 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21"}
            << "Отменено: добавление 21 ярлыка" << QStringList{};
    }
    void stepByStep() {
        QFETCH(QStringList, commands);
        QFETCH(QString, lastUndone);
        QFETCH(QStringList, shownAfter);
        TFixture f;
        // One entry more than there are commands: states[i] holds the tables before command i and
        // states[i + 1] after it.
        QList<QStringList> states{Snapshot(f.Catalogue)};
        for (const QString& command : commands) {
            f.Run(command);
            states << Snapshot(f.Catalogue);
            QVERIFY2(states.last() != states[states.size() - 2], qPrintable(command));
        }
        QVERIFY(f.Platform.Messages->Texts().filter(QStringLiteral("Ошибка")).isEmpty());

        // Backwards, so that undoing command i must bring back states[i]: with three commands the
        // first undo is compared with states[2] and the last with states[0].
        for (qsizetype i = commands.size() - 1; i >= 0; --i) {
            f.Undo();
            QCOMPARE(Snapshot(f.Catalogue), states[i]);
            // The data row describes the last command alone, which is the first one undone.
            if (i == commands.size() - 1) {
                QCOMPARE(f.Status(), lastUndone);
                if (!shownAfter.isEmpty())
                    QCOMPARE(f.SelectedShortcuts(), shownAfter);
            }
        }
        // One undo more than there are steps reports that nothing is left and leaves the tables
        // alone.
        f.Undo();
        QCOMPARE(f.Status(), QStringLiteral("Нечего отменять"));
        QCOMPARE(Snapshot(f.Catalogue), states.first());

        for (qsizetype i = 1; i < states.size(); ++i) {
            // Takes the two shortcuts in turn: Ctrl+Y for the first step, Ctrl+Shift+Z for the
            // second. A row with one command uses Ctrl+Y alone here.
            f.Redo(i % 2 == 0);
            QCOMPARE(Snapshot(f.Catalogue), states[i]);
            QVERIFY(f.Status().startsWith(QStringLiteral("Повторено: ")));
        }
        f.Redo(false);
        QCOMPARE(f.Status(), QStringLiteral("Нечего повторять"));
        // a new command after an undo drops what could be redone
        f.Undo();
        // The undo before this leaves one step that could be redone. The new command must discard
        // it, so the redo that follows may not change a table.
        f.Run(QStringLiteral("add Дом Ещё"));
        const QStringList afterNew = Snapshot(f.Catalogue);
        f.Redo(false);
        QCOMPARE(Snapshot(f.Catalogue), afterNew);
        QVERIFY(f.Platform.Messages->Texts().filter(QStringLiteral("Нельзя")).isEmpty());
    }

    void refusedWhenAnotherProgramChangedARow_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");

        // The command changed the name and the other program the notes, yet the undo is refused: a
        // change in any compared column of the row counts, not just in the one the command wrote.
        QTest::newRow("notes of an edited shortcut")
            << "edit Работа A Альфа"
            << "Docs.db"
            << "UPDATE Docs SET Notes = 'чужое' WHERE "
               "Name = 'Альфа'"
            << "Нельзя отменить изменение ярлыка «Альфа»: ярлык «Альфа» изменён другой "
               "программой.";
        // One missing row stops the whole step: A and C stay in "Дом" as well, since the snapshot
        // must not change.
        QTest::newRow("one of three moved shortcuts deleted")
            << "move Работа Дом A B C"
            << "Docs.db"
            << "DELETE FROM Docs WHERE Name = 'B'"
            << "Нельзя отменить перемещение 3 ярлыков: ярлык «B» удалён другой программой.";
        // Undo has to give C its old ID 3 back, and the inserted row now holds that number.
        QTest::newRow("the ID of a deleted shortcut taken")
            << "del Работа C"
            << "Docs.db"
            << "INSERT INTO Docs (ID, GroupID, Name) VALUES (3, 0, 'чужой')"
            << "Нельзя отменить удаление ярлыка «C»: номер 3 занят ярлыком «чужой» другой "
               "программы.";
        QTest::newRow("a renamed group renamed again")
            << "gren Работа Служба"
            << "Group.db"
            << "UPDATE \"Group\" SET Name = 'Офис' WHERE Name = 'Служба'"
            << "Нельзя отменить переименование группы «Служба»: группа «Служба» изменена "
               "другой программой.";
    }
    void refusedWhenAnotherProgramChangedARow() {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QFETCH(QString, message);
        TFixture f;
        f.Run(command);
        Exec(f.Catalogue, file.toUtf8().constData(), sql.toUtf8().constData());
        // Taken after the foreign change, so it is the state that a refused undo must leave
        // untouched, the other program's edit included.
        const QStringList changed = Snapshot(f.Catalogue);
        f.Undo();
        QCOMPARE(Snapshot(f.Catalogue), changed);
        QCOMPARE(f.Platform.Messages->Texts().last(), message);
        // the step stays where it is, and is refused again
        f.Undo();
        // The recorder keeps the first refusal, so a second identical one makes two. Had the first
        // undo dropped the step, the second would have found nothing to undo and added no message.
        QCOMPARE(f.Platform.Messages->Texts().filter(message).size(), 2);
        QCOMPARE(Snapshot(f.Catalogue), changed);
    }
};

// The fixture casts the application instance to TApplication without a check, so no other
// application class may be created here.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TestUndo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_Undo.moc"
