// SPDX-License-Identifier: GPL-3.0-or-later
// The command keys of the main window on a real catalogue: what each key does in the tree and
// in the list, reloading with F5, the keys that only move the focus, that a key is one
// command's, and the mnemonic letters that are underlined while Alt is held.
#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "shortcuts/FilenameEdit.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Counts the context menu requests that reach a control.
class TMenuRequests : public QObject {
public:
    int Count = 0;
    // Mouse requests are left out, so only the Menu key and Shift+F10 paths are counted. A test
    // may install the same object on a view and on its viewport, so Count can exceed one for a
    // single key press; compare it with zero, not with an exact number.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard)
            ++Count;
        // The event is passed on, so the control still reacts to it as it would without the
        // counter.
        return false;
    }
};

} // namespace

// Each test row builds its own window and catalogue through CreateShown and finds controls by
// object name in F->Window. Tree nodes are looked up by caption at each use instead of being kept
// in variables, so no test holds a node pointer across a reload.
class TKeysTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWindow> F;
    // Group ids from the last CreateShown, for tests that add rows once the window is open.
    int FLetters = 0;
    int FOld = 0;

    // Groups "Письма" (with the child "Старые") and "Счета"; "Письма" holds "Отчёт" and "Акт",
    // both selected, the tree showing "Письма" selected and collapsed.
    TfmMain* CreateShown() {
        // The rows are written before OpenShown, so the window reads them while opening and no
        // reload is needed.
        F = std::make_unique<TTestWindow>();
        FLetters = F->Catalogue.AddGroup(0, QStringLiteral("Письма"));
        FOld = F->Catalogue.AddGroup(FLetters, QStringLiteral("Старые"));
        F->Catalogue.AddGroup(0, QStringLiteral("Счета"));
        F->Catalogue.AddDoc(FLetters, QStringLiteral("Отчёт"), QStringLiteral("/docs/report.txt"));
        F->Catalogue.AddDoc(FLetters, QStringLiteral("Акт"), QStringLiteral("/docs/act.txt"));
        TfmMain* form = F->OpenShown();
        // Callers check the result with QVERIFY and stop there, before any control of a window
        // that failed to open is looked up.
        if (!form)
            return nullptr;
        // The group is selected first because the list shows the selected group's shortcuts, and
        // the loop below can select only items that are already there. Collapsing the tree gives
        // the "expanded" effect a known start.
        ChildOf<TGroupTreeView>(form, "TreeView")->Select(Node(QStringLiteral("Письма")));
        ChildOf<TGroupTreeView>(form, "TreeView")->collapseAll();
        for (int i = 0; i < ChildOf<TShortcutListView>(form, "ListView")->Count(); ++i)
            ChildOf<TShortcutListView>(form, "ListView")->Item(i)->SetSelected(true);
        return form;
    }
    // Returns the first node whose first column equals the text, or nullptr when there is none;
    // the reload tests use that null to check that a group is gone. Nodes under a collapsed parent
    // are expected to be found too, as with "Архив" under "Старые".
    TTreeNode* Node(const QString& text) const {
        for (int i = 0; i < ChildOf<TGroupTreeView>(F->Window, "TreeView")->NodeCount(); ++i)
            if (ChildOf<TGroupTreeView>(F->Window, "TreeView")->NodeAt(i)->text(0) == text)
                return ChildOf<TGroupTreeView>(F->Window, "TreeView")->NodeAt(i);
        return nullptr;
    }
    // Any name but "tree" means the list. The result is the list's view active at the moment of
    // the call, so set the view style before calling this.
    QWidget* Pane(const QString& name) const {
        return name == QLatin1String("tree")
                   ? static_cast<QWidget*>(ChildOf<TGroupTreeView>(F->Window, "TreeView"))
                   : ChildOf<TShortcutListView>(F->Window, "ListView")->ActiveView();
    }
    // The tree counts only when it has the focus itself, the list when a widget inside it has it.
    // No focus at all, or focus in a dialog, gives "other".
    QString FocusedPane() const {
        QWidget* focus = QApplication::focusWidget();
        if (focus == ChildOf<TGroupTreeView>(F->Window, "TreeView"))
            return QStringLiteral("tree");
        if (focus && ChildOf<TShortcutListView>(F->Window, "ListView")->isAncestorOf(focus))
            return QStringLiteral("list");
        return QStringLiteral("other");
    }
    // Captions come in display order and are compared in that order, so a wrong sort fails a test
    // as well as a missing row.
    QStringList Captions() const {
        QStringList out;
        for (int i = 0; i < ChildOf<TShortcutListView>(F->Window, "ListView")->Count(); ++i)
            out << ChildOf<TShortcutListView>(F->Window, "ListView")->Item(i)->Caption();
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this after each data row, failed ones included, so neither selection nor rows
    // in the tables carry over to the next.
    void cleanup() { F.reset(); }

    // Every observable effect of one key, pressed in one pane.
    void keyEffects_data() {
        // The effects are written in the order keyEffects collects them, which is fixed by kind
        // and is not the order in time. An empty list means that the key must do nothing
        // observable.
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("effects");
        // Qt Test requires the type of each value to match its column, so modifiers are kept as
        // int here and keys are cast to int in the rows.
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                  pad = Qt::KeypadModifier;
        const QString list = QStringLiteral("list"), tree = QStringLiteral("tree");
        using L = QStringList;
        // "Отчёт" was added first, yet "Акт" is expected first: the order is that of the list, not
        // of the table.
        QTest::newRow("Enter in the list opens each, in display order")
            << list << int(Qt::Key_Return) << none
            << L{"opened:/docs/act.txt", "opened:/docs/report.txt"};
        QTest::newRow("keypad Enter") << list << int(Qt::Key_Enter) << pad
                                      << L{"opened:/docs/act.txt", "opened:/docs/report.txt"};
        // Both shortcuts are still selected in the list here, so this row also shows that Enter in
        // the tree does not open them.
        QTest::newRow("Enter in the tree") << tree << int(Qt::Key_Return) << none << L{};
        QTest::newRow("Shift+Enter") << list << int(Qt::Key_Return) << shift << L{};
        QTest::newRow("F2 in the tree edits the group")
            << tree << int(Qt::Key_F2) << none << L{"fmGroup:Письма"};
        // CreateShown leaves two shortcuts selected, so the message is expected and no dialog.
        QTest::newRow("F2 in the list edits one shortcut only")
            << list << int(Qt::Key_F2) << none
            << L{"message:Редактировать можно только один ярлык."};
        QTest::newRow("Ctrl+M in the tree moves the group")
            << tree << int(Qt::Key_M) << ctrl << L{"fmMove:"};
        QTest::newRow("Ctrl+M in the list moves the shortcuts")
            << list << int(Qt::Key_M) << ctrl << L{"fmMove:"};
        QTest::newRow("Ctrl+Shift+M") << list << int(Qt::Key_M) << (ctrl | shift) << L{};
        QTest::newRow("F6 from the list") << list << int(Qt::Key_F6) << none << L{"focus:tree"};
        QTest::newRow("F6 from the tree") << tree << int(Qt::Key_F6) << none << L{"focus:list"};
        QTest::newRow("Ctrl+Tab") << tree << int(Qt::Key_Tab) << ctrl << L{"focus:list"};
        // Qt reports Tab with Shift held as Key_Backtab, so Key_Tab would not stand for the real
        // key press.
        QTest::newRow("Ctrl+Shift+Tab")
            << list << int(Qt::Key_Backtab) << (ctrl | shift) << L{"focus:tree"};
        QTest::newRow("Ctrl++ expands")
            << list << int(Qt::Key_Plus) << (ctrl | pad) << L{"expanded"};
        QTest::newRow("Ctrl+= expands") << tree << int(Qt::Key_Equal) << ctrl << L{"expanded"};
        // The number is the list's Tag, which counts from zero: Ctrl+2 gives 1 and Ctrl+4 gives 3.
        // Only a change is reported, so a row for the style already shown would have no effect to
        // list.
        QTest::newRow("Ctrl+2 small icons") << list << int(Qt::Key_2) << ctrl << L{"view:1"};
        QTest::newRow("Ctrl+4 report") << tree << int(Qt::Key_4) << ctrl << L{"view:3"};
        QTest::newRow("Menu key asks the focused pane")
            << list << int(Qt::Key_Menu) << none << L{"menu request"};
        QTest::newRow("Shift+F10") << tree << int(Qt::Key_F10) << shift << L{"menu request"};
        QTest::newRow("F10 alone") << tree << int(Qt::Key_F10) << none << L{};
    }
    void keyEffects() {
        QFETCH(QString, pane);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, effects);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        QWidget* target = Pane(pane);
        target->setFocus();
        // The starting focus is checked first, since a key sent to the wrong pane could make a row
        // that expects nothing pass.
        QCOMPARE(FocusedPane(), pane);
        const QString focusBefore = FocusedPane();
        const int viewBefore = ChildOf<TShortcutListView>(form, "ListView")->Tag;
        TMenuRequests menu;
        target->installEventFilter(&menu);
        // An item view has a viewport of its own on which its contents are drawn, so requests are
        // watched for on both widgets.
        if (auto* view = qobject_cast<QAbstractItemView*>(target))
            view->viewport()->installEventFilter(&menu);
        F->Platform.Messages->DefaultAnswer = false;
        QStringList windows;
        // Set up before the key is sent, because a modal dialog runs its own event loop inside
        // keyClick and has to be closed from there. AnyNumber also allows no window at all, which
        // many rows expect.
        TModalAnswer closer([&windows](QWidget* w) { windows << DescribeWindow(w); },
                            TModal::AnyNumber);

        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Gives work that the key posted to the event loop time to run, so that late effects are
        // seen, including unwanted ones in the rows that expect none.
        QTest::qWait(30);

        // All kinds of effect are gathered into one list and compared as a whole, so an extra
        // effect fails the row just as a missing one does. For Ctrl+Tab in the tree the focus goes
        // from "tree" to "list" and the list is exactly "focus:list".
        QStringList seen;
        for (const QString& path : F->Platform.Shell->Opened)
            seen << QStringLiteral("opened:") + path;
        for (const QString& text : F->Platform.Messages->Texts())
            seen << QStringLiteral("message:") + text;
        seen << windows;
        // Read after any dialog has closed, so the rows that open one also require the focus to be
        // back in the pane it started from.
        if (FocusedPane() != focusBefore)
            seen << QStringLiteral("focus:") + FocusedPane();
        if (Node(QStringLiteral("Письма"))->isExpanded())
            seen << QStringLiteral("expanded");
        if (ChildOf<TShortcutListView>(form, "ListView")->Tag != viewBefore)
            seen << QStringLiteral("view:") +
                        QString::number(ChildOf<TShortcutListView>(form, "ListView")->Tag);
        if (menu.Count > 0)
            seen << QStringLiteral("menu request");
        QCOMPARE(seen, effects);
    }

    // Ctrl+Ins adds a group and then reaches the focused pane, whose item views take it for
    // Copy: the pane does nothing with it, and the real clipboard keeps what it held.
    void ctrlInsKeepsTheClipboard_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<int>("view"); // the list's view style (Ctrl+1 … Ctrl+4)
        QTest::addColumn<int>("modifiers");
        // Style values run from 0 to 3 while the row names follow the keys, so value 0 is "view
        // 1".
        for (int view = 0; view < 4; ++view)
            QTest::addRow("list, view %d", view + 1)
                << QStringLiteral("list") << view << int(Qt::ControlModifier);
        QTest::newRow("tree") << QStringLiteral("tree") << 0 << int(Qt::ControlModifier);
        QTest::newRow("tree, keypad Ins")
            << QStringLiteral("tree") << 0 << int(Qt::ControlModifier | Qt::KeypadModifier);
    }
    void ctrlInsKeepsTheClipboard() {
        QFETCH(QString, pane);
        QFETCH(int, view);
        QFETCH(int, modifiers);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        // This has to come before Pane, which returns the view that is active for the chosen
        // style.
        ChildOf<TShortcutListView>(form, "ListView")->SetViewStyle(TViewStyle(view));
        QWidget* target = Pane(pane);
        target->setFocus();
        QCOMPARE(FocusedPane(), pane);
        auto* current = qobject_cast<QAbstractItemView*>(target);
        // An item view copies its current item, so without a valid one the clipboard would stay
        // unchanged whatever the pane did with the key, and the test would prove nothing.
        QVERIFY(current && current->currentIndex().isValid());
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(QStringLiteral("what the user copied"));
        // Confirms that the clipboard took the text, so the last comparison starts from a known
        // value.
        QCOMPARE(clipboard->text(), QStringLiteral("what the user copied"));
        TModalAnswer group; // the group dialog, closed without an answer
        QTest::keyClick(target, Qt::Key_Insert, Qt::KeyboardModifiers(modifiers));
        // The dialog shows that the key ran its command; a key that was simply lost would also
        // leave the clipboard alone.
        QCOMPARE(group.ObjectName(), QStringLiteral("fmGroup"));
        QCOMPARE(clipboard->text(), QStringLiteral("what the user copied"));
    }

    // Alt and the underlined letter of a dialog's label put the focus into its field; Alt+Down
    // in the path field browses.
    void dialogMnemonics_data() {
        // "letter" is a lower-case mnemonic letter, and "focused" the object name of the widget
        // that must get the focus. The word "browse" in place of a letter selects the Alt+Down
        // branch, which reports "browsed" instead of a name.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("focused");
        QTest::newRow("shortcut name") << "shortcut"
                                       << "н"
                                       << "edName";
        QTest::newRow("shortcut path") << "shortcut"
                                       << "п"
                                       << "FilenameEditText";
        QTest::newRow("shortcut notes") << "shortcut"
                                        << "р"
                                        << "meNotes";
        QTest::newRow("group name") << "group"
                                    << "н"
                                    << "edName";
        QTest::newRow("move target") << "move"
                                     << "е"
                                     << "tvMove";
        QTest::newRow("browse") << "shortcut"
                                << "browse"
                                << "browsed";
    }
    void dialogMnemonics() {
        QFETCH(QString, command);
        QFETCH(QString, letter);
        QFETCH(QString, focused);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        // Editing accepts one shortcut only, so the two selected by CreateShown are reduced to the
        // first, "Акт".
        ChildOf<TShortcutListView>(form, "ListView")->ClearSelection();
        ChildOf<TShortcutListView>(form, "ListView")->Item(0)->SetSelected(true);
        // Stays empty if the dialog never comes or the key does nothing in the path field, so the
        // final comparison fails in those cases.
        QString seen;
        // The answer is prepared before the command is triggered, because the dialog is handled
        // while TriggerAction is still running.
        TModalAnswer answer([&](QDialog* dialog) {
            // keys reach the focus of the active window only: wait until the dialog is it
            dialog->activateWindow();
            QVERIFY(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; },
                                    TestWaitMs));
            if (letter == QLatin1String("browse")) {
                auto* edit = dialog->findChild<TFilenameEdit*>();
                // Stands in for the file dialog: it records the request and returns no value, as
                // when nothing is chosen, so no second window opens.
                edit->BrowseDialog = [&seen](QWidget*, const TBrowseRequest&) {
                    seen = QStringLiteral("browsed");
                    return std::optional<QString>();
                };
                QTest::keyClick(edit->Edit(), Qt::Key_Down, Qt::AltModifier);
            } else {
                // the first field has the focus when the dialog opens: start from the buttons
                dialog->findChild<QPushButton*>()->setFocus();
                // Qt::Key has no names for Cyrillic letters; the key code is the Unicode value of
                // the capital. For "н" (U+043D) the code is that of "Н" (U+041D), while the
                // event's text stays lower case. The events are therefore built by hand.
                const QChar upper = letter.at(0).toUpper();
                QKeyEvent press(QEvent::KeyPress, upper.unicode(), Qt::AltModifier, letter);
                QKeyEvent release(QEvent::KeyRelease, upper.unicode(), Qt::AltModifier, letter);
                // Kept in a variable because the press is expected to move the focus, and the
                // release must go to the widget that got the press.
                QWidget* from = QApplication::focusWidget();
                QApplication::sendEvent(from, &press);
                QApplication::sendEvent(from, &release);
                // The name is read before reject, as closing the dialog takes the focus out of it.
                seen = QApplication::focusWidget()->objectName();
            }
            dialog->reject();
        });
        if (command == QLatin1String("shortcut"))
            QVERIFY(TriggerAction(form, "actionEditShortcut"));
        else if (command == QLatin1String("group"))
            QVERIFY(TriggerAction(form, "actionEditGroup"));
        else
            QVERIFY(TriggerAction(form, "actionMoveShortcut"));
        QCOMPARE(seen, focused);
    }

    // A dialog's mnemonic letter is underlined while Alt is held and only then.
    void mnemonicUnderlines() {
        TfmMain* form = CreateShown();
        QVERIFY(form);
        auto* tree = form->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
        QVERIFY(tree);
        tree->setFocus();
        // Three entries are expected in each list, in this order: before Alt, while Alt is held,
        // after its release.
        QList<QImage> shots;
        QList<bool> underlined;
        // The timer is started before F2 because keyClick does not return until the dialog is
        // closed; its ticks arrive in the dialog's own event loop. Each tick returns without
        // effect until the dialog is visible and active.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            if (QApplication::activeWindow() != dialog) {
                dialog->activateWindow();
                return;
            }
            // Stopped before the first look, so the dialog is examined once and the lists get
            // exactly three entries.
            poll.stop();
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblCaption"));
            // Records both what is drawn and what the style reports, since a correct hint does not
            // prove that the label was repainted, nor a changed picture that the underline was the
            // cause.
            const auto look = [&] {
                shots << label->grab().toImage();
                underlined << bool(
                    label->style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, label));
            };
            QWidget* focus = QApplication::focusWidget();
            look();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
            QApplication::sendEvent(focus, &press);
            look();
            // NoModifier says that Alt is no longer held once this event is handled.
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
            QApplication::sendEvent(focus, &release);
            look();
            // Ends the dialog's event loop, which lets the keyClick below return.
            dialog->reject();
        });
        poll.start();
        QTest::keyClick(tree, Qt::Key_F2);
        // Also guards the lines after it: if the dialog was never examined the lists are empty,
        // and this check leaves the test before shots is indexed.
        QCOMPARE(underlined, (QList<bool>{false, true, false}));
        QVERIFY(shots[0] != shots[1]);
        QCOMPARE(shots[2], shots[0]);
    }

    // F5 reads the tables again: rows written behind the window's back appear; the selected
    // group, the expanded groups, the selected shortcuts and the focus stay.
    void reloadKeepsTheSelection() {
        TfmMain* form = CreateShown();
        QVERIFY(form);
        ChildOf<TGroupTreeView>(form, "TreeView")->Select(Node(QStringLiteral("Письма")));
        // Only this level is expanded. "Старые" stays collapsed and gets a new child below, so a
        // reload that expands everything, or nothing, is caught.
        Node(QStringLiteral("Письма"))->setExpanded(true);
        ChildOf<TShortcutListView>(form, "ListView")->ClearSelection();
        // After the reload "Бланк" sorts between the two, which moves "Отчёт" from index 1 to 2. A
        // selection restored by position would land on "Бланк", so it has to follow the shortcut
        // itself.
        ChildOf<TShortcutListView>(form, "ListView")->Item(1)->SetSelected(true); // "Отчёт"
        ChildOf<TShortcutListView>(form, "ListView")->ActiveView()->setFocus();
        F->Catalogue.AddDoc(FLetters, QStringLiteral("Бланк"), QStringLiteral("/docs/form.txt"));
        F->Catalogue.AddGroup(FOld, QStringLiteral("Архив"));
        int refills = 0;
        // The connection is kept so that it can be cut right after the key. The lambda refers to a
        // local variable, while the window lives on until cleanup and could reset its model after
        // this function has returned.
        const QMetaObject::Connection counted =
            connect(ChildOf<TShortcutListView>(form, "ListView")->ActiveView()->model(),
                    &QAbstractItemModel::modelReset, this, [&] { ++refills; });

        QTest::keyClick(ChildOf<TShortcutListView>(form, "ListView")->ActiveView(), Qt::Key_F5);
        disconnect(counted);
        // There is no waiting here: the reload must be complete when the key click returns.
        QCOMPARE(refills, 1); // the list is read once, for the group it shows

        QVERIFY(Node(QStringLiteral("Архив")));
        QCOMPARE(ChildOf<TGroupTreeView>(form, "TreeView")->Selected(),
                 Node(QStringLiteral("Письма")));
        QVERIFY(Node(QStringLiteral("Письма"))->isExpanded());
        QVERIFY(!Node(QStringLiteral("Старые"))->isExpanded());
        QCOMPARE(Captions(), (QStringList{"Акт", "Бланк", "Отчёт"}));
        QCOMPARE(form->SelectedShortcutIds().size(), 1);
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->Selected()->Caption(),
                 QStringLiteral("Отчёт"));
        QCOMPARE(FocusedPane(), QStringLiteral("list"));
        // The path shown must belong to the shortcut that is still selected.
        QCOMPARE(ChildOf<QLabel>(form, "lblPath")->text(), QStringLiteral("/docs/report.txt"));
    }

    // A selected group that is gone from the table leaves the root selected with every shortcut.
    void reloadAfterTheGroupWentAway() {
        TfmMain* form = CreateShown();
        QVERIFY(form);
        // This group has no shortcuts, so a list that was not refilled would stay empty and fail
        // the check of the captions.
        ChildOf<TGroupTreeView>(form, "TreeView")->Select(Node(QStringLiteral("Счета")));
        ChildOf<TGroupTreeView>(form, "TreeView")->setFocus();
        {
            // The block closes this connection before F5 makes the window read the table. The
            // table name is quoted because GROUP is an SQL keyword.
            SQLite::Database db(F->Catalogue.File("Group.db"), SQLite::OPEN_READWRITE);
            db.exec("DELETE FROM \"Group\" WHERE Name = 'Счета'");
        }
        QTest::keyClick(ChildOf<TGroupTreeView>(form, "TreeView"), Qt::Key_F5);
        QVERIFY(!Node(QStringLiteral("Счета")));
        // The root is the first node of the tree, so its absolute index is 0.
        QCOMPARE(ChildOf<TGroupTreeView>(form, "TreeView")
                     ->AbsoluteIndexOf(ChildOf<TGroupTreeView>(form, "TreeView")->Selected()),
                 0);
        QCOMPARE(Captions(), (QStringList{"Акт", "Отчёт"}));
        QCOMPARE(FocusedPane(), QStringLiteral("tree"));
        // The vanished group is dealt with silently, without a message to the user.
        QVERIFY(F->Platform.Messages->Log.isEmpty());
    }

    // A key is one command's wherever it works: two actions with one key that reach the same
    // focus make Qt run neither. An action of the window reaches every control of it, an
    // action of a pane the pane's controls.
    void everyKeyIsOneCommands() {
        TfmMain* form = CreateShown();
        QVERIFY(form);
        // One place where an action answers a key; an action added to several widgets gives an
        // entry for each.
        struct TKeyed {
            QAction* Action;
            QWidget* Reach; // nullptr: the whole window
        };
        // Keyed by the portable text, which does not depend on the interface language, so the keys
        // can be written as plain literals below.
        QMap<QString, QList<TKeyed>> keyed;
        for (QAction* action : form->findChildren<QAction*>())
            for (QObject* object : action->associatedObjects()) {
                auto* widget = qobject_cast<QWidget*>(object);
                // A menu is a window of its own, so an action's place in a menu is skipped here;
                // its entries come from the widgets inside the main window.
                if (!widget || widget->window() != form)
                    continue;
                // Any narrower context is taken to cover the widget and everything inside it.
                QWidget* reach = action->shortcutContext() == Qt::WindowShortcut ||
                                         action->shortcutContext() == Qt::ApplicationShortcut
                                     ? nullptr
                                     : widget;
                // All shortcuts of an action are taken, not just the first, since a second key can
                // clash as well.
                for (const QKeySequence& key : action->shortcuts())
                    keyed[key.toString(QKeySequence::PortableText)].append({action, reach});
            }
        // Some well-known keys must have been collected; with an empty map the loops below would
        // find no clash and the test would pass without checking anything.
        for (const char* key : {"F5", "Ctrl+F", "Ctrl+Z", "Ctrl+Ins"})
            QVERIFY2(keyed.contains(QString::fromLatin1(key)), key);
        QStringList clashes;
        // Each pair is compared once: three entries give the pairs 0-1, 0-2 and 1-2.
        for (auto it = keyed.cbegin(); it != keyed.cend(); ++it)
            for (qsizetype i = 0; i < it->size(); ++i)
                for (qsizetype j = i + 1; j < it->size(); ++j) {
                    const TKeyed& a = it->at(i);
                    const TKeyed& b = it->at(j);
                    // Two places meet when one of them is the whole window, when they are the same
                    // widget, or when one contains the other. Two panes side by side do not meet,
                    // so each may give the same key to its own action.
                    const bool meet = !a.Reach || !b.Reach || a.Reach == b.Reach ||
                                      a.Reach->isAncestorOf(b.Reach) ||
                                      b.Reach->isAncestorOf(a.Reach);
                    // One action attached in two places that meet is still one command, so it is
                    // not a clash.
                    if (meet && a.Action != b.Action)
                        clashes << it.key() + QStringLiteral(": ") + a.Action->objectName() +
                                       QStringLiteral(", ") + b.Action->objectName();
                }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TKeysTest)
#include "tst_Keys.moc"
