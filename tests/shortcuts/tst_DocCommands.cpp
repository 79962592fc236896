// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut commands through the real shortcut dialog on a real catalogue.
#include "app/Application.h"
#include "controls/DBControls.h"
#include "controls/ListView.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include "support/Rows.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
// Drives the add, edit, duplicate and delete shortcut actions of a real window, then compares the
// stored rows, the list captions and the recorded messages with what each command should leave
// behind. A test builds a fixture, selects a group and items, and takes a snapshot of the rows
// where nothing may change. Commands that open the dialog need an answer object registered before
// the action is triggered, because the dialog is modal and is filled from inside that call. This
// struct is the channel between the two: the callback reads the closing choice from it and writes
// back what the dialog showed on opening.
struct TDocAnswer {
    QString Name;
    QString Path;
    QString Notes;
    bool Ok = true;
    // What the dialog showed when it opened.
    QString ShownName;
    QString ShownPath;
    QString ShownNotes;
    bool OkEnabledAtOpen = true;
    std::function<void()> BeforeOk; // runs while the dialog is still open
};

// Fills the shortcut dialog (fields left null keep what it shows) and closes it with OK or
// Cancel.
std::unique_ptr<TModalAnswer> AnswerDocs(TDocAnswer& a, const QString* name = nullptr,
                                         const QString* path = nullptr,
                                         const QString* notes = nullptr) {
    // The callback runs later, while the dialog is open, and holds the struct by reference and the
    // three texts by pointer. All of them must therefore outlive the returned object, which the
    // tests ensure by declaring them first. It also means that settings such as Ok may be changed
    // up to the moment the action is triggered.
    return std::make_unique<TModalAnswer>([&a, name, path, notes](QDialog* dialog) {
        auto* d = qobject_cast<TfmDocs*>(dialog);
        // A failed QVERIFY returns only from this callback, not from the test that triggered the
        // action.
        QVERIFY(d);
        // The shown values are copied before any field is touched, so they describe the stored row
        // or the blank form and not the answer typed below.
        a.ShownName = d->FNameEdit->text();
        a.ShownPath = d->FPathEdit->Text();
        a.ShownNotes = d->FNotesEdit->toPlainText();
        a.OkEnabledAtOpen = d->FOkButton->isEnabled();
        if (name) {
            // Selecting everything first makes the typed text replace the old name instead of
            // being added to it: "B" becomes "B2", not "BB2".
            d->FNameEdit->selectAll();
            TypeText(d->FNameEdit, *name);
        }
        // The path goes in through SetFileName as a bare name, while Text() gives the displayed
        // form, which has quotes around it.
        if (path)
            d->FPathEdit->SetFileName(*path);
        if (notes)
            d->FNotesEdit->setPlainText(*notes);
        CloseDialog(a.Ok, d->FOkButton, d->FCancelButton, a.BeforeOk);
    });
}
} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its table of rows. The fixture is a local variable of the test body, so every row
// starts from a newly filled catalogue and no test depends on what another stored.
class TestDocCommands : public QObject {
    Q_OBJECT

    // Group "Работа" (with shortcuts A, B, C) and "Дом" (with D); one shortcut under the root.
    struct TFixture : TTestWindow {
        int Work = 0, Home = 0, Empty = 0;
        int A = 0, B = 0, C = 0, D = 0, R = 0;
        QString FileA, FileB;
        TFixture() {
            // FileA has no space in its name and FileB has one, so both kinds of path pass through
            // the dialog and its quoting.
            FileA = MakeFile(QStringLiteral("a.txt"));
            FileB = MakeFile(QStringLiteral("b c.txt"));
            Work = Catalogue.AddGroup(0, QStringLiteral("Работа"));
            Home = Catalogue.AddGroup(0, QStringLiteral("Дом"));
            Empty = Catalogue.AddGroup(0, QStringLiteral("Пусто"));
            A = Catalogue.AddDoc(Work, QStringLiteral("A"), FileA, QStringLiteral("заметка A"));
            B = Catalogue.AddDoc(Work, QStringLiteral("B"), FileB);
            C = Catalogue.AddDoc(Work, QStringLiteral("C"), FileA);
            D = Catalogue.AddDoc(Home, QStringLiteral("D"), FileA);
            // A shortcut directly under the root carries group -1, the value the add test also
            // expects when the root is selected. R is added last, so tests recognise a new row by
            // an ID greater than R's.
            R = Catalogue.AddDoc(-1, QStringLiteral("R"), FileA);
            // The window opens only after the catalogue is filled, so its first reading already
            // finds these groups and shortcuts.
            Open();
        }
    };

    // Looks a row up by ID, so a test does not depend on its position. The result points into the
    // given vector, which must stay alive while the pointer is used, and it is null when the ID is
    // gone.
    static const TDocRow* Row(const std::vector<TDocRow>& rows, int id) {
        for (const auto& r : rows)
            if (r.ID == id)
                return &r;
        return nullptr;
    }
    // Compares position by position, so a changed order counts as a difference just like a changed
    // field, a missing row or an extra one. That makes it a strict check that a command stored
    // nothing.
    static bool SameRows(const std::vector<TDocRow>& x, const std::vector<TDocRow>& y) {
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].ID != y[i].ID || x[i].GroupID != y[i].GroupID || x[i].Name != y[i].Name ||
                x[i].Path != y[i].Path || x[i].Notes != y[i].Notes)
                return false;
        return true;
    }

private Q_SLOTS:
    // "Дублировать" in the shortcut's menu: a copy of the stored row beside it, selected, one
    // undo step; a row another program changed or deleted is said and copied not.
    void duplicate_data() {
        QTest::addColumn<QString>("behind"); // SQL run behind the window's back first
        QTest::addColumn<QString>("said");   // the message, none when the copy is made
        QTest::newRow("copied") << QString() << QString();
        QTest::newRow("renamed by another program")
            << QStringLiteral("UPDATE Docs SET Name = 'A2' WHERE Name = 'A'")
            << QStringLiteral("Ярлык «A» изменён другой программой и оставлен как есть.");
        QTest::newRow("deleted by another program")
            << QStringLiteral("DELETE FROM Docs WHERE Name = 'A'")
            << QStringLiteral("Ярлык «A» удалён другой программой.");
    }
    void duplicate() {
        QFETCH(QString, behind);
        QFETCH(QString, said);
        TFixture f;
        f.SelectGroup(f.Work);
        f.SelectItems({QStringLiteral("A")});
        if (!behind.isEmpty())
            TestRows::Exec(f.Catalogue.File("Docs.db"), behind.toStdString());
        // The snapshot is taken after the outside change, so the refused cases are compared with
        // the table as the other program left it. The window still lists the shortcut under its
        // old name "A", which is the name the messages use.
        const auto before = f.Catalogue.Docs();
        QVERIFY(TriggerAction(f.W(), "actionDuplicateShortcut"));
        const auto rows = f.Catalogue.Docs();
        QVERIFY(!f.W().CatalogueEditing());
        if (!said.isEmpty()) {
            QCOMPARE(f.Platform.Messages->Texts(), QStringList{said});
            QVERIFY(SameRows(rows, before));
            return;
        }
        QCOMPARE(f.Platform.Messages->Texts(), QStringList());
        QCOMPARE(rows.size(), before.size() + 1);
        // The new row is expected at the end of the table, and the ID check below confirms that it
        // is not one of the fixture's rows.
        const TDocRow& copy = rows.back();
        QVERIFY(copy.ID > f.R);
        QCOMPARE(copy.GroupID, f.Work);
        QCOMPARE(copy.Name, QStringLiteral("A (копия)"));
        QCOMPARE(copy.Path, f.FileA);
        QCOMPARE(copy.Notes, QStringLiteral("заметка A"));
        auto* list = ChildOf<TShortcutListView>(f.W(), "ListView");
        // The list's state indexes hold shortcut IDs, so this shows that the copy is selected and
        // that the original no longer is.
        QCOMPARE(list->SelectedStateIndexes(), QList<int>{int(copy.ID)});
        QCOMPARE(f.Captions().count(QStringLiteral("A (копия)")), 1);
        // A single undo must bring back the exact earlier table, which would fail if the copy had
        // been recorded as several steps.
        QVERIFY(TriggerAction(f.W(), "actionUndo"));
        QVERIFY(SameRows(f.Catalogue.Docs(), before));
        QVERIFY(!f.Captions().contains(QStringLiteral("A (копия)")));
    }
    // Only one shortcut is duplicated at a time.
    void duplicateOfSeveralRefused() {
        TFixture f;
        f.SelectGroup(f.Work);
        f.SelectItems({QStringLiteral("A"), QStringLiteral("B")});
        const auto before = f.Catalogue.Docs();
        QVERIFY(TriggerAction(f.W(), "actionDuplicateShortcut"));
        QCOMPARE(f.Platform.Messages->Texts(),
                 QStringList{QStringLiteral("Дублировать можно только один ярлык.")});
        QVERIFY(SameRows(f.Catalogue.Docs(), before));
    }

    void add_data() {
        QTest::addColumn<bool>("underRoot");
        QTest::newRow("group selected") << false;
        QTest::newRow("root selected") << true;
    }
    void add() {
        QFETCH(bool, underRoot);
        TFixture f;
        if (underRoot)
            f.SelectRoot();
        else
            f.SelectGroup(f.Work);
        f.SelectItems({QStringLiteral("A"), QStringLiteral("B")}); // the selection is ignored
        TDocAnswer a;
        const QString name = QStringLiteral("Новый");
        const QString notes = QStringLiteral("строка 1\nстрока 2");
        // The answer must exist before the action is triggered, since TriggerAction returns only
        // after the dialog has been closed.
        auto answer = AnswerDocs(a, &name, &f.FileB, &notes);
        QVERIFY(TriggerAction(f.W(), "actionAddShortcut"));
        QVERIFY(answer->Answered());
        QCOMPARE(answer->ObjectName(), QStringLiteral("fmDocs"));
        QVERIFY(!answer->Left);
        QCOMPARE(a.ShownName, QString());
        QCOMPARE(a.ShownPath, QString());
        // The dialog opens blank for a new shortcut and OK starts disabled. It must become enabled
        // through the filled fields, or the row checked below could not be stored.
        QVERIFY(!a.OkEnabledAtOpen);

        const auto rows = f.Catalogue.Docs();
        QCOMPARE(rows.size(), size_t(6));
        const TDocRow& added = rows.back();
        QVERIFY(added.ID > f.R);
        QCOMPARE(added.GroupID, underRoot ? -1 : f.Work);
        QCOMPARE(added.Name, name);
        QCOMPARE(added.Path, f.FileB); // stored without the quotes shown in the edit
        QCOMPARE(added.Notes, notes);
        QVERIFY(!f.W().CatalogueEditing());
        QVERIFY(f.Captions().contains(name));
        // The root lists the shortcuts of all groups, so five become six there, while group Work
        // goes from three to four.
        QCOMPARE(ChildOf<TShortcutListView>(f.W(), "ListView")->Count(), underRoot ? 6 : 4);
        QCOMPARE(ChildOf<TShortcutListView>(f.W(), "ListView")->SelCount(), 0); // refilled
    }

    void cancelledCommandsStoreNothing_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("add") << 0;
        QTest::newRow("edit") << 1;
    }
    void cancelledCommandsStoreNothing() {
        QFETCH(int, mode);
        TFixture f;
        f.SelectGroup(f.Work);
        f.SelectItems({QStringLiteral("B")});
        const auto before = f.Catalogue.Docs();
        const QStringList captions = f.Captions();
        TDocAnswer a;
        // Cancel is chosen only after all the fields have been filled, so the dialog holds a
        // complete change that has to be thrown away.
        a.Ok = false;
        const QString name = QStringLiteral("Забыть");
        const QString notes = QStringLiteral("не сохранять");
        auto answer = AnswerDocs(a, &name, &f.FileA, &notes);
        QVERIFY(TriggerAction(f.W(), mode == 0 ? "actionAddShortcut" : "actionEditShortcut"));
        QVERIFY(answer->Answered());
        QVERIFY(SameRows(f.Catalogue.Docs(), before));
        QCOMPARE(f.Captions(), captions);
        // A refill clears the selection, as the add test shows, so B still being selected proves
        // that the list was left alone.
        QCOMPARE(ChildOf<TShortcutListView>(f.W(), "ListView")->SelCount(),
                 1); // the list was not rebuilt
        QVERIFY(!f.W().CatalogueEditing());
        // The table is sound afterwards: F5, which moves the tables, does not store the dropped
        // change either.
        QVERIFY(TriggerAction(f.W(), "actionReload"));
        QVERIFY(SameRows(f.Catalogue.Docs(), before));
    }

    void editSelected() {
        TFixture f;
        f.SelectGroup(f.Work);
        f.SelectItems({QStringLiteral("B")});
        TDocAnswer a;
        const QString name = QStringLiteral("B2");
        const QString notes = QStringLiteral("новая");
        auto answer = AnswerDocs(a, &name, &f.FileA, &notes);
        QVERIFY(TriggerAction(f.W(), "actionEditShortcut"));
        QVERIFY(answer->Answered());
        QCOMPARE(a.ShownName, QStringLiteral("B"));
        // The stored path is bare and the edit shows it between quotes. The check of the stored
        // path further down confirms that they do not get into the table.
        QCOMPARE(a.ShownPath, QLatin1Char('"') + f.FileB + QLatin1Char('"'));
        QVERIFY(a.OkEnabledAtOpen); // the rule holds from the dialog's activation

        const auto rows = f.Catalogue.Docs();
        QCOMPARE(rows.size(), size_t(5));
        const TDocRow* b = Row(rows, f.B);
        QVERIFY(b);
        QCOMPARE(b->Name, name);
        QCOMPARE(b->Path, f.FileA);
        QCOMPARE(b->Notes, notes);
        QCOMPARE(b->GroupID, f.Work);
        // The neighbours in the same group are checked as well, because an edit applied to the
        // wrong current row would change one of them instead.
        QCOMPARE(Row(rows, f.A)->Name, QStringLiteral("A"));
        QCOMPARE(Row(rows, f.C)->Name, QStringLiteral("C"));
        QCOMPARE(f.Captions(), (QStringList{"A", "B2", "C"}));
    }

    // With nothing selected since the refill, the table's current row is the last row of the
    // filtered table; the edit keeps the fields it did not change.
    void editWithNothingSelected() {
        TFixture f;
        f.SelectGroup(f.Work);
        // Confirms the starting point: selecting the group refilled the list and left no item
        // selected, so the command has to rely on the table's current row. In group Work that is
        // C, the last of A, B and C.
        QCOMPARE(ChildOf<TShortcutListView>(f.W(), "ListView")->SelCount(), 0);
        TDocAnswer a;
        const QString name = QStringLiteral("C2");
        // Only the name is given. The path and notes stay as the dialog loaded them, so the path
        // check below shows that untouched fields survive the save.
        auto answer = AnswerDocs(a, &name);
        QVERIFY(TriggerAction(f.W(), "actionEditShortcut"));
        QVERIFY(answer->Answered());
        QCOMPARE(a.ShownName, QStringLiteral("C"));
        const auto rows = f.Catalogue.Docs();
        QCOMPARE(Row(rows, f.C)->Name, name);
        QCOMPARE(Row(rows, f.C)->Path, f.FileA);
        QCOMPARE(Row(rows, f.A)->Name, QStringLiteral("A"));
        QCOMPARE(Row(rows, f.A)->Notes, QStringLiteral("заметка A"));
        QCOMPARE(Row(rows, f.B)->Name, QStringLiteral("B"));
    }

    void editRefusals_data() {
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("empty list: nothing at all") << true << QStringList();
        QTest::newRow("several selected")
            << false << QStringList{QStringLiteral("Редактировать можно только один ярлык.")};
    }
    void editRefusals() {
        QFETCH(bool, emptyList);
        QFETCH(QStringList, messages);
        TFixture f;
        if (emptyList) {
            f.SelectGroup(f.Empty);
            QCOMPARE(ChildOf<TShortcutListView>(f.W(), "ListView")->Count(), 0);
        } else {
            f.SelectGroup(f.Work);
            f.SelectItems({QStringLiteral("A"), QStringLiteral("C")});
        }
        const auto before = f.Catalogue.Docs();
        TDocAnswer a;
        auto answer = AnswerDocs(a);
        QVERIFY(TriggerAction(f.W(), "actionEditShortcut"));
        // Lets pending events run, so that a dialog opened with a delay would also be caught
        // before the test concludes that none came.
        QCoreApplication::processEvents();
        QVERIFY(answer->NoneCame());
        answer.reset();
        QCOMPARE(f.Platform.Messages->Texts(), messages);
        // With the empty list there are no messages and the loop checks nothing; with two
        // shortcuts selected it checks the one refusal.
        for (const auto& m : f.Platform.Messages->Log)
            QCOMPARE(m.Kind, QStringLiteral("error"));
        QVERIFY(SameRows(f.Catalogue.Docs(), before));
        QVERIFY(!f.W().CatalogueEditing());
    }

    void deleteSelected_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteSelected() {
        QFETCH(bool, yes);
        TFixture f;
        f.SelectRoot();
        f.SelectItems({QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("R")});
        // The reply must be queued before the action is triggered, because the question is asked
        // and answered within that call.
        f.Platform.Messages->Answers = {yes};
        QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
        QCOMPARE(f.Platform.Messages->Texts(),
                 QStringList{QStringLiteral("Вы действительно хотите удалить выделенные ярлыки?")});
        QCOMPARE(f.Platform.Messages->Log.first().Kind, QStringLiteral("question"));
        const auto rows = f.Catalogue.Docs();
        if (yes) {
            // Five rows less A, C and R leave B and D. The three come from group Work and from the
            // root itself, so the deletion is not tied to a single group.
            QCOMPARE(rows.size(), size_t(2));
            QVERIFY(Row(rows, f.B) && Row(rows, f.D));
            QCOMPARE(f.Captions(), (QStringList{"B", "D"}));
        } else {
            QCOMPARE(rows.size(), size_t(5));
            QCOMPARE(f.Captions().size(), 5);
            // After a refusal the three items stay selected, so the user can repeat the command
            // without selecting them again.
            QCOMPARE(ChildOf<TShortcutListView>(f.W(), "ListView")->SelCount(), 3);
        }
    }

    void deleteWithNothingSelectedAsksNothing() {
        TFixture f;
        QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
        QVERIFY(f.Platform.Messages->Log.isEmpty());
        QCOMPARE(f.Catalogue.Docs().size(), size_t(5));
    }

    // A stored path the file-name edit refuses ends the edit before the dialog shows; the error
    // reaches the application's error report and the row is left as it was.
    void editOfRefusedStoredPath() {
        TFixture f;
        // The window is closed while the row is added and opened again afterwards, so it reads the
        // odd path from storage like any other shortcut.
        f.Window.reset();
        // A NUL cannot be part of a Linux file name.
        const int bad =
            f.Catalogue.AddDoc(f.Home, QStringLiteral("Плохой"),
                               QStringLiteral("/x/a") + QChar(u'\0') + QStringLiteral("b.txt"));
        f.Open();
        f.SelectGroup(f.Home);
        f.W().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.W(), TestWaitMs));
        f.SelectItems({QStringLiteral("Плохой")});
        // Messages recorded so far are dropped, so the count of one below covers only the edit.
        f.Platform.Messages->Log.clear();
        // Sends the application's own error report to the fixture's recorder. The cast relies on
        // main having created a TApplication. The recorder is detached again after the command,
        // since the application object outlives this fixture.
        static_cast<TApplication*>(QCoreApplication::instance())->SetMessages(f.Platform.Messages);
        const auto before = f.Catalogue.Docs();
        TDocAnswer a;
        auto answer = AnswerDocs(a);
        // The command runs from an event, so the error leaves through the application's report.
        QTimer::singleShot(0, &f.W(),
                           [&f] { QVERIFY(TriggerAction(f.W(), "actionEditShortcut")); });
        // This call runs the queued timer and with it the whole command, including the error
        // report.
        QCoreApplication::processEvents();
        QVERIFY(answer->NoneCame());
        answer.reset();
        static_cast<TApplication*>(QCoreApplication::instance())->SetMessages(nullptr);
        QCOMPARE(f.Platform.Messages->Log.size(), 1);
        const TRecordedMessage m = f.Platform.Messages->Log.first();
        QCOMPARE(m.Kind, QStringLiteral("error"));
        QCOMPARE(m.Caption, QStringLiteral("Ярлыкарь 1.0"));
        // Only the start of the text is compared, up to and including the NUL, which also proves
        // that the name was not cut off at that character.
        QVERIFY2(m.Text.startsWith(QStringLiteral("Неверное имя файла - /x/a") + QChar(u'\0')),
                 qPrintable(m.Text));
        QVERIFY(!f.W().CatalogueEditing());
        QVERIFY(SameRows(f.Catalogue.Docs(), before));
        QVERIFY(Row(f.Catalogue.Docs(), bad));
    }

    // A post that the catalogue refuses (another program holds the file locked) reaches the
    // error report; the pending row is dropped and the list is left as it was.
    void failedPost_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("add") << 0;
        QTest::newRow("edit") << 1;
    }
    void failedPost() {
        QFETCH(int, mode);
        TFixture f;
        f.SelectGroup(f.Work);
        f.SelectItems({QStringLiteral("A")});
        const auto before = f.Catalogue.Docs();
        const QStringList captions = f.Captions();
        std::unique_ptr<SQLite::Database> lock;
        TDocAnswer a;
        // The lock is taken when the dialog is already filled and about to close, so opening the
        // dialog and loading the row still work and only the storing meets it. BEGIN EXCLUSIVE
        // takes the SQLite lock at once instead of waiting for a first write.
        a.BeforeOk = [&] {
            lock = std::make_unique<SQLite::Database>(f.Catalogue.File("Docs.db"),
                                                      SQLite::OPEN_READWRITE);
            lock->exec("BEGIN EXCLUSIVE");
        };
        const QString name = QStringLiteral("Заперто");
        auto answer = AnswerDocs(a, &name, &f.FileA);
        bool failed = false;
        // Here the action is triggered directly and not from an event, so the exception comes back
        // through TriggerAction and can be caught in the test.
        try {
            QVERIFY(TriggerAction(f.W(), mode == 0 ? "actionAddShortcut" : "actionEditShortcut"));
        } catch (const EDatabaseError&) {
            failed = true;
        }
        QVERIFY(answer->Answered());
        QVERIFY(failed);
        // A null pointer would mean that BeforeOk never ran, and the failure would then have some
        // other cause than the lock.
        QVERIFY(lock);
        // The lock has to be released before the table is read for comparison, because an
        // exclusive transaction can shut out readers too.
        lock->exec("ROLLBACK");
        lock.reset();
        QVERIFY(!f.W().CatalogueEditing());
        QVERIFY(SameRows(f.Catalogue.Docs(), before));
        QCOMPARE(f.Captions(), captions);
        // Nothing pending is stored later by a move of the tables (F5 reads them again).
        QVERIFY(TriggerAction(f.W(), "actionReload"));
        QVERIFY(SameRows(f.Catalogue.Docs(), before));
        // And the next command stores its row.
        TDocAnswer again;
        // Both modes retry with an add, so after a failed edit this also shows that the table can
        // take a new row: five rows become six.
        auto answer2 = AnswerDocs(again, &name, &f.FileA);
        QVERIFY(TriggerAction(f.W(), "actionAddShortcut"));
        QVERIFY(answer2->Answered());
        // stored for good, not only seen by the program's own connection
        QCOMPARE(f.Catalogue.Docs().size(), before.size() + 1);
    }
};

// The application object is created before the test object and lives until the run ends, because
// windows need it and one test casts the running instance to TApplication. The result of qExec
// becomes the exit code, which is zero only when no test failed.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TestDocCommands test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_DocCommands.moc"
