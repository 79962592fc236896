// SPDX-License-Identifier: GPL-3.0-or-later
// The group commands through the real group dialog on a real catalogue.
#include "controls/DBControls.h"
#include "core/Catalogue.h"
#include "support/TestWindow.h"
#include "tree/Group.h"
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {
// Carries data both ways between a test and the group dialog: Ok and BeforeOk are set by the test
// before the command, ShownName and OkEnabledAtOpen are filled in while the dialog is open.
// OkEnabledAtOpen starts true, so a test that expects a disabled button fails if the dialog was
// not examined.
struct TGroupAnswer {
    bool Ok = true;
    QString ShownName;
    bool OkEnabledAtOpen = true;
    std::function<void()> BeforeOk; // runs while the dialog is still open
};

// Types name into the group dialog (replacing what it shows) and closes it with OK or Cancel.
std::unique_ptr<TModalAnswer> AnswerGroup(TGroupAnswer& a, const QString& name) {
    // The handler keeps a reference to a but a copy of name, so the TGroupAnswer must outlive the
    // returned object. The tests declare it first for that reason.
    return std::make_unique<TModalAnswer>([&a, name](QDialog* dialog) {
        auto* d = qobject_cast<TfmGroup*>(dialog);
        // A failure here returns from the handler, not from the test function, which goes on to
        // its own checks.
        QVERIFY(d);
        // Both values are read before typing, because typing changes the text and may switch the
        // button.
        a.ShownName = d->FNameEdit->text();
        a.OkEnabledAtOpen = d->FOkButton->isEnabled();
        d->FNameEdit->selectAll();
        TypeText(d->FNameEdit, name);
        CloseDialog(a.Ok, d->FOkButton, d->FCancelButton, a.BeforeOk);
    });
}

// Compares ID, Parent and Name row by row, so the same groups in another order count as a
// difference.
bool SameGroups(const std::vector<TGroupRow>& x, const std::vector<TGroupRow>& y) {
    // Must come first: the loop indexes y by the size of x and would run past the end of a shorter
    // y.
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].ID != y[i].ID || x[i].Parent != y[i].Parent || x[i].Name != y[i].Name)
            return false;
    return true;
}
} // namespace

// Runs add, rename and delete through the window's actions and checks the stored rows against the
// tree, the list and the message log. Each test that needs a window builds its own TFixture, so no
// test depends on rows left by another. The tests with a dialog create the answer first and then
// trigger the action, since the modal dialog has opened and closed by the time the action returns.
class TestGroupCommands : public QObject {
    Q_OBJECT

    // Работа (with the subgroup Проекты, which holds one shortcut), Дом (one shortcut),
    // Пусто (nothing); one shortcut under the root alone.
    struct TFixture : TTestWindow {
        // IDs given by the catalogue, filled in by the constructor. The tests use them instead of
        // fixed numbers.
        int Work = 0, Projects = 0, Home = 0, Empty = 0;
        TFixture() {
            // Parent 0 makes a top-level group. Работа has to come before Проекты, which needs its
            // ID as parent.
            Work = Catalogue.AddGroup(0, QStringLiteral("Работа"));
            Projects = Catalogue.AddGroup(Work, QStringLiteral("Проекты"));
            Home = Catalogue.AddGroup(0, QStringLiteral("Дом"));
            Empty = Catalogue.AddGroup(0, QStringLiteral("Пусто"));
            Catalogue.AddDoc(Projects, QStringLiteral("План"), QStringLiteral("/x/plan.txt"));
            Catalogue.AddDoc(Home, QStringLiteral("Счета"), QStringLiteral("/x/bills.txt"));
            // Gives Работа a shortcut beside its subgroup, so that both reasons to refuse its
            // deletion hold at once and deleteRefusals can tell which one is reported.
            Catalogue.AddDoc(Work, QStringLiteral("Отчёт"), QStringLiteral("/x/report.txt"));
            // A shortcut under the root has group -1, whereas a top-level group has parent 0; the
            // two must not be mixed up.
            Catalogue.AddDoc(-1, QStringLiteral("Корень"), QStringLiteral("/x/root.txt"));
            // The window opens after the rows are stored, so it starts with the full tree.
            Open();
        }
    };

private Q_SLOTS:
    // The new node has its ID before it is selected: the list shows the new, empty group.
    void add_data() {
        QTest::addColumn<bool>("underRoot");
        QTest::newRow("root selected: a top-level group") << true;
        QTest::newRow("group selected: its last child") << false;
    }
    void add() {
        QFETCH(bool, underRoot);
        TFixture f;
        if (underRoot)
            f.SelectRoot();
        else
            f.SelectGroup(f.Work);
        TGroupAnswer a;
        // The blanks at both ends tell the stored name from the shown one: the row must keep them
        // and the node must drop them.
        const QString typed = QStringLiteral("  Новая группа ");
        auto answer = AnswerGroup(a, typed);
        QVERIFY(TriggerAction(f.W(), "actionAddGroup"));
        QVERIFY(answer->Answered());
        QCOMPARE(answer->ObjectName(), QStringLiteral("fmGroup"));
        QCOMPARE(a.ShownName, QString());
        // A new group opens with an empty name, which the name rule does not accept, so OK starts
        // disabled.
        QVERIFY(!a.OkEnabledAtOpen);

        const auto rows = f.Catalogue.Groups();
        // The fixture's four groups and the new one.
        QCOMPARE(rows.size(), size_t(5));
        // A reference into rows, which must therefore stay in scope. The new group is expected as
        // the last row.
        const TGroupRow& added = rows.back();
        QCOMPARE(added.Parent, underRoot ? 0 : f.Work);
        QCOMPARE(added.Name, typed); // stored exactly as typed

        TTreeNode* node = ChildOf<TGroupTreeView>(f.W(), "TreeView")->Selected();
        QVERIFY(node);
        // StateIndex holds the group's ID, so this ties the selected node to the row just stored.
        QCOMPARE(node->StateIndex, added.ID);
        QCOMPARE(node->Text(), QStringLiteral("Новая группа")); // shown trimmed
        QCOMPARE(node->ImageIndex, 0);
        QCOMPARE(node->SelectedIndex, 1);
        if (underRoot) {
            // A stored parent of 0 means a node without a parent node: top-level groups stand
            // beside the root node, not below it.
            QVERIFY(!node->Parent());
            QCOMPARE(ChildOf<TGroupTreeView>(f.W(), "TreeView")
                         ->topLevelItem(
                             ChildOf<TGroupTreeView>(f.W(), "TreeView")->topLevelItemCount() - 1),
                     node);
        } else {
            TTreeNode* work = f.NodeById(f.Work);
            QCOMPARE(node->Parent(), work);
            // Проекты was there before, so the new node has to follow it.
            QCOMPARE(work->Child(work->childCount() - 1), node);
            QVERIFY(work->isExpanded());
        }
        // The list had a shortcut to show for either starting selection, so zero proves that it
        // has moved on to the new group.
        QCOMPARE(ChildOf<TShortcutListView>(f.W(), "ListView")->Count(), 0);
        QVERIFY(f.W().DocTable()->Filtered());
        // The filter needs the ID from the stored row; a node selected before it had that ID would
        // filter on another value.
        QCOMPARE(f.W().DocTable()->Filter(), QStringLiteral("GroupID = %1").arg(added.ID));
        QVERIFY(!f.W().CatalogueEditing());

        // A new group can be deleted at once: it is empty.
        f.Platform.Messages->Answers = {true};
        // Delete acts on the selected node, which is still the new group, and the prepared answer
        // confirms the question. The count goes from five back to four.
        QVERIFY(TriggerAction(f.W(), "actionDeleteGroup"));
        QCOMPARE(f.Catalogue.Groups().size(), size_t(4));
    }

    // Renames Дом to a name with a leading blank. The row keeps the blank at once, while the node
    // shows the trimmed name until the window is opened again and reads the row.
    void rename() {
        TFixture f;
        f.SelectGroup(f.Home);
        TGroupAnswer a;
        auto answer = AnswerGroup(a, QStringLiteral(" Дача"));
        QVERIFY(TriggerAction(f.W(), "actionEditGroup"));
        QVERIFY(answer->Answered());
        QCOMPARE(a.ShownName, QStringLiteral("Дом"));
        QVERIFY(a.OkEnabledAtOpen);
        const auto rows = f.Catalogue.Groups();
        QCOMPARE(rows.size(), size_t(4));
        // Checks the other rows too, so a rename written to the wrong row or to several rows is
        // caught.
        for (const auto& r : rows)
            if (r.ID == f.Home)
                QCOMPARE(r.Name, QStringLiteral(" Дача"));
            else
                QVERIFY(r.Name != QStringLiteral(" Дача"));
        QCOMPARE(f.NodeById(f.Home)->Text(), QStringLiteral("Дача"));
        QCOMPARE(ChildOf<TGroupTreeView>(f.W(), "TreeView")->Selected(), f.NodeById(f.Home));
        QVERIFY(!f.W().CatalogueEditing());

        // After the next start the node shows what the row stores.
        f.Window.reset();
        // The old window is gone and the catalogue stays, so the new tree can come from the stored
        // rows alone.
        f.Open();
        QCOMPARE(f.NodeById(f.Home)->Text(), QStringLiteral(" Дача"));
    }

    void cancelChangesNothing_data() {
        // 0 runs the add command and 1 the edit command; failedPost uses the same numbers.
        QTest::addColumn<int>("mode");
        QTest::newRow("add") << 0;
        QTest::newRow("edit") << 1;
    }
    void cancelChangesNothing() {
        QFETCH(int, mode);
        TFixture f;
        f.SelectGroup(f.Work);
        // Rows and node texts are both recorded before the command, because a cancelled command
        // could leave its trace in either one.
        const auto before = f.Catalogue.Groups();
        const QStringList nodes = f.NodeTexts();
        TGroupAnswer a;
        // The name is still typed before Cancel is pressed, so there is an entered value that
        // could be stored by mistake.
        a.Ok = false;
        auto answer = AnswerGroup(a, QStringLiteral("Забыть"));
        QVERIFY(TriggerAction(f.W(), mode == 0 ? "actionAddGroup" : "actionEditGroup"));
        QVERIFY(answer->Answered());
        QVERIFY(!f.W().CatalogueEditing());
        // a later move of the tables (F5) stores nothing either
        QVERIFY(TriggerAction(f.W(), "actionReload"));
        // Compared after the reload, because a row left pending could be written when the tables
        // move.
        QVERIFY(SameGroups(f.Catalogue.Groups(), before));
        QCOMPARE(f.NodeTexts(), nodes);
        QCOMPARE(ChildOf<TGroupTreeView>(f.W(), "TreeView")->Selected(), f.NodeById(f.Work));
    }

    void nameRule_data() {
        // OK needs at least one character that is neither a blank nor a control character. Blanks
        // around such a character do no harm: "  я  " enables the button, four blanks do not.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "    " << false;
        QTest::newRow("control characters") << "\t \x02" << false;
        QTest::newRow("one letter") << "я" << true;
        QTest::newRow("blanks around") << "  я  " << true;
    }
    void nameRule() {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        TfmGroup dialog(TGroupFields{}); // bound to no row
        // Checked before the text is set, since the first state comes from the constructor and not
        // from a text change.
        QVERIFY(!dialog.FOkButton->isEnabled());
        // setText emits textChanged but not textEdited, so the button has to follow changes made
        // by code as well as by typing.
        dialog.FNameEdit->setText(name);
        QCOMPARE(dialog.FOkButton->isEnabled(), enabled);
    }

    // Checks the dialog's fixed parts without a catalogue, then the length limit: of 40 letters
    // typed, the first 30 stay.
    void dialogTakesThirtyCharacters() {
        TfmGroup dialog(TGroupFields{}); // bound to no row
        QCOMPARE(dialog.objectName(), QStringLiteral("fmGroup"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Узел"));
        QCOMPARE(dialog.FNameCaption->text(), QStringLiteral("&Наименование узла"));
        // The buddy makes the caption's shortcut letter move the focus to the name field.
        QCOMPARE(dialog.FNameCaption->buddy(), dialog.FNameEdit);
        QCOMPARE(dialog.FOkButton->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.FCancelButton->text(), QStringLiteral("Отмена"));
        QVERIFY(dialog.FOkButton->isDefault());
        QVERIFY(!dialog.FMakerCaption->isEnabled());
        QCOMPARE(dialog.FMakerCaption->text(), QStringLiteral(" Тривелан "));
        dialog.show();
        TypeText(dialog.FNameEdit, QString(40, QChar(u'ж')));
        QCOMPARE(dialog.FNameEdit->text(), QString(30, QChar(u'ж')));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.width() >= 291);
    }

    // The refusals, in the order they are tested: a group with subgroups and shortcuts gets
    // the subgroup message.
    void deleteRefusals_data() {
        // A word instead of an ID, because the IDs exist only after deleteRefusals has built its
        // fixture.
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("message");
        QTest::newRow("root") << "root"
                              << "Нельзя удалять узел \"Все документы\".";
        QTest::newRow("subgroups and shortcuts")
            << "work"
            << "Не могу удалить узел в дереве, т.к. он содержит подузлы.";
        QTest::newRow("shortcuts") << "home"
                                   << "Не могу удалить узел в дереве, т.к. группа не пуста.";
        QTest::newRow("leaf with shortcuts")
            << "projects"
            << "Не могу удалить узел в дереве, т.к. группа не пуста.";
    }
    void deleteRefusals() {
        QFETCH(QString, select);
        QFETCH(QString, message);
        TFixture f;
        if (select == QLatin1String("root"))
            f.SelectRoot();
        else
            f.SelectGroup(select == QLatin1String("work")   ? f.Work
                          : select == QLatin1String("home") ? f.Home
                                                            : f.Projects);
        TTreeNode* selected = ChildOf<TGroupTreeView>(f.W(), "TreeView")->Selected();
        const auto before = f.Catalogue.Groups();
        const QStringList nodes = f.NodeTexts();
        QVERIFY(TriggerAction(f.W(), "actionDeleteGroup"));
        // Exactly one message: the refusal comes without a question to confirm the deletion first.
        QCOMPARE(f.Platform.Messages->Texts(), QStringList{message});
        QCOMPARE(f.Platform.Messages->Log.first().Kind, QStringLiteral("error"));
        QVERIFY(SameGroups(f.Catalogue.Groups(), before));
        QCOMPARE(f.NodeTexts(), nodes);
        // Compares the node pointers, so the very same node has to survive the refusal and stay
        // selected.
        QCOMPARE(ChildOf<TGroupTreeView>(f.W(), "TreeView")->Selected(), selected);
    }

    void editOfRootRefused() {
        TFixture f;
        f.SelectRoot();
        TGroupAnswer a;
        auto answer = AnswerGroup(a, QStringLiteral("x"));
        QVERIFY(TriggerAction(f.W(), "actionEditGroup"));
        // Lets queued events run, so that a dialog opened late would still be noticed by the next
        // check.
        QCoreApplication::processEvents();
        QVERIFY(answer->NoneCame());
        answer.reset();
        QCOMPARE(f.Platform.Messages->Texts(),
                 QStringList{QStringLiteral("Нельзя редактировать узел \"Все документы\".")});
        // -1 finds the root node, whose text must stay as it was.
        QCOMPARE(f.NodeById(-1)->Text(), QStringLiteral("Все документы"));
        QCOMPARE(f.Catalogue.Groups().size(), size_t(4));
    }

    void deleteEmptyGroup_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteEmptyGroup() {
        QFETCH(bool, yes);
        TFixture f;
        f.SelectGroup(f.Empty);
        // The answer is set before the command, which asks its question while it runs.
        f.Platform.Messages->Answers = {yes};
        QVERIFY(TriggerAction(f.W(), "actionDeleteGroup"));
        QCOMPARE(f.Platform.Messages->Texts(),
                 QStringList{QStringLiteral("Вы действительно хотите удалить узел из дерева ?")});
        QCOMPARE(f.Platform.Messages->Log.first().Kind, QStringLiteral("question"));
        const auto rows = f.Catalogue.Groups();
        // The row is looked up by ID because the count alone would not show which group was
        // deleted.
        bool present = false;
        for (const auto& r : rows)
            present = present || r.ID == f.Empty;
        QCOMPARE(present, !yes);
        QCOMPARE(rows.size(), size_t(yes ? 3 : 4));
        QCOMPARE(f.NodeById(f.Empty) != nullptr, !yes);
        TTreeNode* now = ChildOf<TGroupTreeView>(f.W(), "TreeView")->Selected();
        QVERIFY(now);
        if (yes) {
            // Another node is selected and the list shows its shortcuts.
            QVERIFY(now->StateIndex != f.Empty);
            // Taken as the reference for the comparison below, so the test does not depend on
            // which node is selected after the deletion.
            const int shown = ChildOf<TShortcutListView>(f.W(), "ListView")->Count();
            // selected again, the group's shortcuts are listed again
            TGroupTreeView* tree = ChildOf<TGroupTreeView>(f.W(), "TreeView");
            // Moves to a different node first, so that coming back fills the list anew. If the
            // selected node is the first one, the second serves as the other.
            tree->Select(now == tree->FirstNode() ? tree->NodeAt(1) : tree->FirstNode());
            tree->Select(now);
            QCOMPARE(ChildOf<TShortcutListView>(f.W(), "ListView")->Count(), shown);
        } else {
            QCOMPARE(now->StateIndex, f.Empty);
        }
    }

    // A post that the catalogue refuses (another program holds the file locked) reaches the
    // error report; the tree is not changed and no row is left pending or half-written.
    void failedPost_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("add") << 0;
        QTest::newRow("edit") << 1;
    }
    void failedPost() {
        QFETCH(int, mode);
        TFixture f;
        f.SelectGroup(f.Home);
        const auto before = f.Catalogue.Groups();
        const QStringList nodes = f.NodeTexts();
        // Lives outside BeforeOk because the lock has to last until the post is over. Declared
        // after f, it is also closed before the fixture if a check returns early.
        std::unique_ptr<SQLite::Database> lock;
        TGroupAnswer a;
        // Takes the lock while the dialog is open: the command has begun by then, and the post
        // after OK is what meets the locked file.
        a.BeforeOk = [&] {
            lock = std::make_unique<SQLite::Database>(f.Catalogue.File("Group.db"),
                                                      SQLite::OPEN_READWRITE);
            // EXCLUSIVE takes the lock at once; a plain BEGIN would wait for the first access and
            // leave the file free.
            lock->exec("BEGIN EXCLUSIVE");
        };
        auto answer = AnswerGroup(a, QStringLiteral("Заперто"));
        bool failed = false;
        try {
            QVERIFY(TriggerAction(f.W(), mode == 0 ? "actionAddGroup" : "actionEditGroup"));
        } catch (const EDatabaseError&) {
            failed = true;
        }
        QVERIFY(answer->Answered());
        QVERIFY(failed);
        QVERIFY(lock);
        QVERIFY(!f.W().findChild<TfmGroup*>()); // the dialog was released
        // The lock has to go before the reload and the reads below, which need the same file.
        lock->exec("ROLLBACK");
        lock.reset();
        QVERIFY(!f.W().CatalogueEditing());
        // a later move of the tables (F5) stores nothing either
        QVERIFY(TriggerAction(f.W(), "actionReload"));
        QVERIFY(SameGroups(f.Catalogue.Groups(), before));
        QCOMPARE(f.NodeTexts(), nodes);
        QCOMPARE(ChildOf<TGroupTreeView>(f.W(), "TreeView")->Selected(), f.NodeById(f.Home));
        // The next command stores its row for good.
        TGroupAnswer again;
        auto answer2 = AnswerGroup(again, QStringLiteral("После"));
        QVERIFY(TriggerAction(f.W(), "actionAddGroup"));
        QVERIFY(answer2->Answered());
        // One row more than before, in edit mode too, since this second command is an add. A
        // leftover from the failed post would make it two.
        QCOMPARE(f.Catalogue.Groups().size(), before.size() + 1);
    }
};

QTEST_MAIN(TestGroupCommands)
#include "tst_GroupCommands.moc"
