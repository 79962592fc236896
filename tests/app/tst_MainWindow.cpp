// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real catalogue: start order, first activation, clock, status panels,
// the key table, closing, the menus and the tray menu.
#include "app/Main.h"
#include "app/Placement.h"
#include "catalog/store/Session.h"
#include "catalog/store/Table.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "monitor/ResGauge.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

// Drives a real TfmMain over a catalogue of one group and one shortcut, and compares its child
// widgets, logged messages and ini text with expected values. Apart from failedCatalogue, which
// builds its own form, the tests get their window from Create or CreateShown, which keep it alive
// in F until cleanup drops it. Create normally leaves the window unshown, so its options are still
// unread; CreateShown goes on through the first activation, which reads them. Child widgets are
// found by object name with ChildOf, while questions and dialogs are answered through the test
// platform's message log and TModalAnswer.
class TMainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWindow> F;

    // A catalogue with one group and one shortcut; the window created on it.
    TfmMain* Create(TPlatformFamilyKind family = TPlatformFamilyKind::Other,
                    const QByteArray& ini = QByteArray(), bool shown = false) {
        // The new object is built before the assignment would destroy an old one, so two test
        // windows would briefly exist together if F were still filled. cleanup empties F between
        // tests; a test that needs a second window should reset F first.
        F = std::make_unique<TTestWindow>(family);
        const int group = F->Catalogue.AddGroup(0, QStringLiteral("Письма"));
        F->Catalogue.AddDoc(group, QStringLiteral("Отчёт"), F->Catalogue.Path());
        // The ini text has to be on disk before the window is opened, because the window reads it
        // by itself later. An empty array writes nothing, so the window then starts without
        // settings from the test.
        if (!ini.isEmpty())
            F->WriteIni(ini);
        // The unshown path takes the address of a reference and so cannot give null. The shown
        // path passes on OpenShown's pointer, which callers check with QVERIFY before using it.
        return shown ? F->OpenShown() : &F->Open();
    }
    // Shows the window and waits for its first activation.
    TfmMain* CreateShown(const QByteArray& ini = QByteArray()) {
        return Create(TPlatformFamilyKind::Other, ini, true);
    }
    QString Ini() const { return F->ReadIni(); }

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also when a check failed and
    // the function returned early. Pointers to the form or its children are dead from here on, and
    // the window outlives the locals of the test that made it.
    void cleanup() { F.reset(); }

    // The ini holds values that differ from what the unactivated window reports, so the later
    // checks can tell "not read yet" from "read". Calling show() here would spoil the test, since
    // activation reads the options.
    void creationBeforeShow() {
        TfmMain* form = Create(TPlatformFamilyKind::Other,
                               "[Options]\nConfirmExit=1\nAutoExpandTree=1\nListState=3\n");
        // FormCreate: the working folder, the open tables, the tree with the group
        QCOMPARE(form->SettingsFileName(), F->Catalogue.Path() + QStringLiteral("/Ferlax.ini"));
        QVERIFY(!form->CatalogueFailed());
        QVERIFY(form->GroupTable() && form->GroupTable()->Active());
        QVERIFY(form->DocTable() && form->DocTable()->Active());
        // Two nodes: the built-in root "Все документы" and the one group that Create added. The
        // root comes first and starts out selected.
        QCOMPARE(ChildOf<TGroupTreeView>(form, "TreeView")->NodeCount(), 2);
        QCOMPARE(ChildOf<TGroupTreeView>(form, "TreeView")->FirstNode()->Text(),
                 QStringLiteral("Все документы"));
        QCOMPARE(ChildOf<TGroupTreeView>(form, "TreeView")->Selected(),
                 ChildOf<TGroupTreeView>(form, "TreeView")->FirstNode());
        QVERIFY(!form->FirstActivated());
        QVERIFY(ChildOf<TFormPlacement>(form, "FormPlacement"));
        QCOMPARE(ChildOf<TFormPlacement>(form, "FormPlacement")->IniFileName,
                 F->Catalogue.Path() + "/Ferlax.ini");
        QVERIFY(ChildOf<QTimer>(form, "Timer")->isActive());
        QCOMPARE(ChildOf<QTimer>(form, "Timer")->interval(), 1000);
        QVERIFY(form->acceptDrops());
        // the settings are read only at the first activation
        QVERIFY(!form->Options().ConfirmExit);
        QVERIFY(!form->Options().AutoExpandTree);
        // The ini says ListState=3, yet the Tag is still 0, which shows that the list state too
        // waits for the first activation.
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->Tag, 0);
        QVERIFY(!form->isVisible());
        QVERIFY(F->Platform.Messages->Log.isEmpty());
    }

    // Uses the same ini as creationBeforeShow and follows it through show(), then changes the file
    // and activates again to prove that the settings are taken from it only once.
    void firstActivationOnce() {
        TfmMain* form = Create(TPlatformFamilyKind::Other,
                               "[Options]\nConfirmExit=1\nAutoExpandTree=1\nListState=3\n");
        form->show();
        // Activation arrives through the event loop some time after show(), so it is polled for;
        // checking the options straight away could run too early.
        QTRY_VERIFY_WITH_TIMEOUT(form->FirstActivated(), TestWaitMs);
        QVERIFY(form->Options().ConfirmExit);
        QVERIFY(form->Options().AutoExpandTree);
        // ListState=3 ends up in the list's Tag and selects the report view. It is the same number
        // that the "Таблица" button carries as its Tag in layoutOfThePanes.
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->Tag, 3);
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->ViewStyle(), TViewStyle::vsReport);
        QVERIFY(ChildOf<TGroupTreeView>(form, "TreeView")->FirstNode()->Text() ==
                QStringLiteral("Все документы"));
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->Count(), 1);
        QCOMPARE(F->Platform.Taskbar->Calls, 1);
        // later activations change nothing
        F->WriteIni("[Options]\nConfirmExit=0\nListState=1\n");
        // Activation is repeated in two ways, as a window event and as a direct FormActivate call.
        // With the ini now saying ConfirmExit=0 and ListState=1, a second reading by either way
        // would show in the two checks below.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(form, &activate);
        form->FormActivate(form);
        // The expected outcome is that nothing changes, so there is no condition to poll for; a
        // short fixed wait lets queued work run before the old values are checked.
        QTest::qWait(20);
        QVERIFY(form->Options().ConfirmExit);
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->Tag, 3);
    }

    // Each row gives a platform family, the text expected in panel 1 and whether the resource
    // gauge exists. The enum travels as an int and is cast back in the test, so it need not be
    // registered as a meta-type.
    void statusPanelOne_data() {
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gauge");
        QTest::newRow("NT") << int(TPlatformFamilyKind::Nt) << "Windows NT/2000" << false;
        QTest::newRow("95/98") << int(TPlatformFamilyKind::Win9x) << "Windows 95/98" << true;
        QTest::newRow("neither") << int(TPlatformFamilyKind::Other) << "Linux" << false;
    }
    void statusPanelOne() {
        QFETCH(int, family);
        QFETCH(QString, text);
        QFETCH(bool, gauge);
        TfmMain* form = Create(TPlatformFamilyKind(family));
        QCOMPARE(ChildOf<TStatusBar>(form, "StatusBar")->PanelCount(), 3);
        QCOMPARE(ChildOf<TStatusBar>(form, "StatusBar")->Panel(1).Text, text);
        // ChildOf gives null for a child that does not exist, so the comparison covers both
        // directions: the gauge must be there in the 95/98 row and absent in the other two.
        QCOMPARE(ChildOf<TResGauge>(form, "FResGauge") != nullptr, gauge);
    }

    // Builds the form directly, without F, because the test window helper always brings a
    // catalogue with it, and this case needs a folder that has none.
    void failedCatalogue() {
        TSession::Default().Reset();
        QTemporaryDir empty;
        const QString old = QDir::currentPath();
        // The current folder belongs to the whole process, so the old one is remembered first and
        // put back at the end. The form is expected to look for its tables here and to fail on the
        // empty folder.
        QDir::setCurrent(empty.path());
        TTestPlatform platform;
        {
            // The inner scope destroys the form before the check that no ini file exists, so
            // anything written while closing down would be noticed as well as anything written at
            // start.
            TfmMain form(platform.Services());
            QVERIFY(form.CatalogueFailed());
            QCOMPARE(platform.Messages->Log.size(), 1);
            QCOMPARE(platform.Messages->Log[0].Kind, QStringLiteral("error"));
            QVERIFY(!ChildOf<QTimer>(form, "Timer")->isActive());
            QVERIFY(!ChildOf<TFormPlacement>(form, "FormPlacement"));
            // The form counts as already activated although it was never shown, in contrast to a
            // good catalogue, where creationBeforeShow finds the flag still false.
            QVERIFY(form.FirstActivated());
            QVERIFY(!ChildOf<QSystemTrayIcon>(form, "RxTrayIcon")->isVisible());
        }
        // nothing is written
        QVERIFY(!QFile::exists(empty.path() + "/Ferlax.ini"));
        // The old folder is restored while the temporary one still exists; QTemporaryDir removes
        // its folder only when the function returns.
        QDir::setCurrent(old);
    }

    // The rows fix the format as day, month, year, three spaces, then a 24-hour time, with leading
    // zeros throughout. QDate(2001, 3, 5) with QTime(9, 7, 5) must give "05.03.2001   09:07:05",
    // so swapping day and month would be caught.
    void clockText_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << QDateTime(QDate(2001, 3, 5), QTime(9, 7, 5))
                                 << "05.03.2001   09:07:05";
        QTest::newRow("afternoon, 24 hours")
            << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)) << "31.12.1999   23:59:59";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0))
                                  << "01.01.2026   00:00:00";
    }
    void clockText() {
        QFETCH(QDateTime, now);
        QFETCH(QString, text);
        TfmMain* form = Create();
        // The time is captured by value because the form keeps the source and its timer may call
        // it until cleanup destroys the window, after this function's locals are gone.
        form->SetClockSource([now] { return now; });
        // Emitting the timer's own signal runs its connected handlers at once, so the text can be
        // compared on the next line without waiting out the one-second interval.
        QVERIFY(QMetaObject::invokeMethod(ChildOf<QTimer>(form, "Timer"), "timeout"));
        QCOMPARE(ChildOf<TStatusBar>(form, "StatusBar")->Panel(2).Text, text);
    }

    // Complements clockText: the signal is not emitted by hand, so the text can appear only if the
    // timer is really running and connected.
    void clockRunsFromTheTimer() {
        TfmMain* form = Create();
        form->SetClockSource([] { return QDateTime(QDate(2001, 3, 5), QTime(9, 7, 5)); });
        QTRY_COMPARE_WITH_TIMEOUT(ChildOf<TStatusBar>(form, "StatusBar")->Panel(2).Text,
                                  QStringLiteral("05.03.2001   09:07:05"), TestWaitMs);
    }

    // The narrow row matters as much as the wide one, since the first panel has to give up the
    // space while the other two keep theirs.
    void panelsFollowTheWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("design size") << QSize(696, 480);
        QTest::newRow("wider") << QSize(1000, 600);
        QTest::newRow("narrow") << QSize(420, 300);
    }
    void panelsFollowTheWindow() {
        QFETCH(QSize, size);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        form->resize(size);
        QTRY_COMPARE_WITH_TIMEOUT(form->width(), size.width(), TestWaitMs);
        QCoreApplication::processEvents();
        // Panel 0 takes whatever the other two leave. At 696 wide it gets 446, panel 1 gets 100
        // and the clock starts at 546; at 420 wide panel 0 shrinks to 170 and the clock starts at
        // 270.
        QCOMPARE(ChildOf<TStatusBar>(form, "StatusBar")->Panel(0).Width, form->width() - 250);
        QCOMPARE(ChildOf<TStatusBar>(form, "StatusBar")->Panel(1).Width, 100);
        // the clock panel reaches the right end of the bar
        const QRect clock = ChildOf<TStatusBar>(form, "StatusBar")->PanelRect(2);
        QCOMPARE(clock.left(), form->width() - 250 + 100);
        // QRect::right() is left + width - 1, the last pixel inside the rectangle, hence the - 1
        // on the bar's width.
        QCOMPARE(clock.right(), ChildOf<TStatusBar>(form, "StatusBar")->width() - 1);
        QCOMPARE(ChildOf<QLabel>(form, "lblPath")->width(),
                 ChildOf<QFrame>(form, "Panel5")->width() - 120);
        QCOMPARE(ChildOf<QLabel>(form, "lblNotes")->width(),
                 ChildOf<QFrame>(form, "Panel5")->width() - 120);
    }

    // A desktop font larger than the classic one: every status panel still shows its whole text,
    // in the window's design size and in a narrow one.
    void panelsFitALargeFont_data() {
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("width");
        QTest::newRow("14 pt") << 14 << 696;
        QTest::newRow("20 pt") << 20 << 696;
        QTest::newRow("20 pt, narrow window") << 20 << 520;
    }
    void panelsFitALargeFont() {
        QFETCH(int, pointSize);
        QFETCH(int, width);
        // The application font is global, so it is put back by a destructor, which runs also when
        // a QVERIFY leaves the function early. Without it the larger font would leak into the
        // tests that follow.
        struct TFontBack {
            QFont Before = QApplication::font();
            ~TFontBack() { QApplication::setFont(Before); }
        } fontBack;
        QFont large = fontBack.Before;
        large.setPointSize(pointSize);
        // Set before the window is created, so the window meets the large font while it is being
        // built, not as a later change.
        QApplication::setFont(large); // as the desktop's platform theme sets it
        TfmMain* form = CreateShown();
        QVERIFY(form);
        form->resize(width, 480);
        QTRY_COMPARE_WITH_TIMEOUT(form->width(), width, TestWaitMs);
        form->SetClockSource([] { return QDateTime(QDate(2026, 12, 28), QTime(17, 26, 58)); });
        QVERIFY(QMetaObject::invokeMethod(ChildOf<QTimer>(form, "Timer"), "timeout"));
        TStatusBar* bar = ChildOf<TStatusBar>(form, "StatusBar");
        // Makes sure the bar really took the large font; otherwise the measurements below would
        // pass with small text and prove nothing.
        QCOMPARE(bar->font().pointSize(), pointSize);
        // Starts at 1 because only the platform text and the clock are measured; panel 0 is the
        // one that stretches. The texts are taken from the bar itself, and an empty one fails,
        // since it would fit any width.
        for (int i = 1; i < bar->PanelCount(); ++i) {
            const QString text = bar->Panel(i).Text;
            QVERIFY(!text.isEmpty());
            // the room for text inside the panel's frame and margins
            const int room = bar->PanelRect(i).width() - 8;
            QVERIFY2(bar->fontMetrics().horizontalAdvance(text) <= room,
                     qPrintable(QStringLiteral("%1 in %2 px").arg(text).arg(room)));
        }
        // The clock must still end at the last pixel of the bar, and the two panels must touch:
        // right() is the last pixel of panel 1, so one more is the first pixel of panel 2, with
        // neither gap nor overlap.
        QCOMPARE(bar->PanelRect(2).right(), bar->width() - 1);
        QCOMPARE(bar->PanelRect(1).right() + 1, bar->PanelRect(2).left());
    }

    // Checks the design geometry and captions on a window that was never shown, so no window
    // manager has had a chance to move or resize it.
    void layoutOfThePanes() {
        TfmMain* form = Create();
        QCOMPARE(form->windowTitle(), QStringLiteral("Ярлыкарь 1.0"));
        QCOMPARE(form->size(), QSize(696, 480));
        QCOMPARE(form->pos(), QPoint(200, 108));
        QCOMPARE(ChildOf<QSplitter>(form, "Splitter1")->handleWidth(), 3);
        QCOMPARE(ChildOf<QSplitter>(form, "Splitter1")->sizes().first(), 261);
        QCOMPARE(ChildOf<QLabel>(form, "Panel2")->text(), QStringLiteral("Дерево документов"));
        QCOMPARE(ChildOf<QLabel>(form, "Panel4")->text(), QStringLiteral("Ярлыки"));
        QCOMPARE(ChildOf<QLabel>(form, "Panel6")->text(), QStringLiteral("Информация"));
        QVERIFY(ChildOf<QLabel>(form, "Panel2")->font().bold());
        QCOMPARE(ChildOf<QLabel>(form, "lblPath")->textFormat(), Qt::PlainText);
        QCOMPARE(ChildOf<QLabel>(form, "lblNotes")->textFormat(), Qt::PlainText);
        QCOMPARE(ChildOf<TGroupTreeView>(form, "TreeView")->indentation(), 19);
        QCOMPARE(ChildOf<TGroupTreeView>(form, "TreeView")->editTriggers(),
                 QAbstractItemView::NoEditTriggers);
        QVERIFY(ChildOf<TGroupTreeView>(form, "TreeView")->dragEnabled());
        QCOMPARE(ChildOf<TGroupTreeView>(form, "TreeView")->Images()->Count(), 3);
        QVERIFY(ChildOf<QToolButton>(form, "sbCompShow1")->isChecked());
        // the view buttons are exclusive
        ChildOf<QToolButton>(form, "sbCompShow3")->click();
        QVERIFY(ChildOf<QToolButton>(form, "sbCompShow3")->isChecked());
        QVERIFY(!ChildOf<QToolButton>(form, "sbCompShow1")->isChecked());
        // Clicking a view button puts the button's own Tag into the list: sbCompShow3 carries 2 in
        // the table below, so the list's Tag becomes 2.
        QCOMPARE(ChildOf<TShortcutListView>(form, "ListView")->Tag, 2);
        struct TButton {
            QToolButton* Button;
            const char* Hint;
            int Tag;
        };
        const TButton buttons[] = {
            {ChildOf<QToolButton>(form, "sbFolderZoomIn"), "Раскрыть дерево [Ctrl + +]", 0},
            {ChildOf<QToolButton>(form, "sbFolderZoomOut"), "Свернуть дерево [Ctrl + -]", 0},
            {ChildOf<QToolButton>(form, "sbFolderAdd"), "Добавить узел [Ctrl + Ins]", 0},
            {ChildOf<QToolButton>(form, "sbFolderDel"), "Удалить узел [Ctrl + Del]", 0},
            {ChildOf<QToolButton>(form, "sbFolderEdit"), "Редактировать узел [F2]", 1},
            {ChildOf<QToolButton>(form, "sbFolderMove"), "Переместить узел [Ctrl + M]", 0},
            {ChildOf<QToolButton>(form, "sbDocAdd"), "Добавить ярлык [Ins]", 0},
            {ChildOf<QToolButton>(form, "sbDocDel"), "Удалить ярлык [Del]", 0},
            {ChildOf<QToolButton>(form, "sbDocEdit"), "Редактировать ярлык [F2]", 1},
            {ChildOf<QToolButton>(form, "sbDocMove"), "Переместить ярлык [Ctrl + M]", 0},
            {ChildOf<QToolButton>(form, "sbCompShow1"), "Крупные значки [Ctrl + 1]", 0},
            {ChildOf<QToolButton>(form, "sbCompShow2"), "Мелкие значки [Ctrl + 2]", 1},
            {ChildOf<QToolButton>(form, "sbCompShow3"), "Список [Ctrl + 3]", 2},
            {ChildOf<QToolButton>(form, "sbCompShow4"), "Таблица [Ctrl + 4]", 3},
        };
        // The null check comes first because the lines after it dereference the button; its
        // message is the hint, so a failure names the button that was not found.
        for (const TButton& b : buttons) {
            QVERIFY2(b.Button, b.Hint);
            QCOMPARE(b.Button->toolTip(), QString::fromUtf8(b.Hint));
            QCOMPARE(TagOf(b.Button), b.Tag);
            QCOMPARE(b.Button->size(), QSize(25, 25));
            QVERIFY(b.Button->autoRaise());
            QVERIFY(!b.Button->icon().isNull());
        }
    }

    // The effect column is either the object name of the dialog that must open or the text of the
    // message that must appear, and an empty string means the key does nothing. Keypad rows expect
    // the same as the plain keys, while adding Shift or Alt must switch the command off.
    void keyTable_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        const QString add = QStringLiteral("fmDocs");
        const QString del = QStringLiteral("Вы действительно хотите удалить выделенные ярлыки?");
        const QString addGroup = QStringLiteral("fmGroup");
        // Ctrl+Del acts on the selected tree node, which is the root at start, so the expected
        // effect is the refusal and no question is asked.
        const QString delGroup = QStringLiteral("Нельзя удалять узел \"Все документы\".");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier,
                  alt = Qt::AltModifier, pad = Qt::KeypadModifier;
        QTest::newRow("Ins") << int(Qt::Key_Insert) << none << add;
        QTest::newRow("Del") << int(Qt::Key_Delete) << none << del;
        QTest::newRow("Ctrl+Ins") << int(Qt::Key_Insert) << ctrl << addGroup;
        QTest::newRow("Ctrl+Del") << int(Qt::Key_Delete) << ctrl << delGroup;
        QTest::newRow("keypad Ins") << int(Qt::Key_Insert) << pad << add;
        QTest::newRow("keypad Ctrl+Del") << int(Qt::Key_Delete) << (ctrl | pad) << delGroup;
        QTest::newRow("Shift+Ins") << int(Qt::Key_Insert) << shift << QString();
        QTest::newRow("Alt+Del") << int(Qt::Key_Delete) << alt << QString();
        QTest::newRow("Ctrl+Shift+Ins") << int(Qt::Key_Insert) << (ctrl | shift) << QString();
        QTest::newRow("Ctrl+Alt+Del") << int(Qt::Key_Delete) << (ctrl | alt) << QString();
        QTest::newRow("Shift+Del") << int(Qt::Key_Delete) << shift << QString();
        QTest::newRow("other key") << int(Qt::Key_F3) << none << QString();
    }
    void keyTable() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        // Del needs a selected shortcut to ask about. The key itself is sent to the tree, so the
        // rows also show that Ins and Del work on shortcuts when the list is not the target.
        ChildOf<TShortcutListView>(form, "ListView")->Item(0)->SetSelected(true);
        // Answers "no" to the delete question, so the question is logged but the shortcut stays.
        F->Platform.Messages->DefaultAnswer = false;
        // the key reaches the focused control after the preview
        int reached = 0;
        // Counts key presses that arrive at the tree. Returning false lets the event go on as
        // usual, so counting does not change what is being tested. The type is checked before the
        // cast, since other events are not QKeyEvent objects.
        struct TCounter : QObject {
            int* Count;
            int Key;
            TCounter(int* c, int k) : Count(c), Key(k) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Key)
                    ++*Count;
                return false;
            }
        } counter(&reached, key);
        ChildOf<TGroupTreeView>(form, "TreeView")->installEventFilter(&counter);
        // Must exist before the key is sent: fmDocs and fmGroup are modal, and the closer both
        // dismisses them and records their names in Seen.
        TModalAnswer closer(TModal::AnyNumber);
        QTest::keyClick(ChildOf<TGroupTreeView>(form, "TreeView"), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        // Rows with no effect have nothing to poll for, so every row waits the same fixed time
        // before the results are collected.
        QTest::qWait(30);
        // Dialogs and messages go into one list, so comparing it with a single entry also rules
        // out a second effect of the other kind.
        QStringList effects = closer.Seen;
        effects << F->Platform.Messages->Texts();
        if (effect.isEmpty())
            QCOMPARE(effects, QStringList());
        else
            QCOMPARE(effects, QStringList{effect}); // once, though the key travels upwards
        // Exactly one press reaches the tree, even in rows where the window has already acted on
        // the key; the preview does not swallow it, nor is it delivered twice.
        QCOMPARE(reached, 1);
        ChildOf<TGroupTreeView>(form, "TreeView")->removeEventFilter(&counter);
    }

    // keyTable shows that Ctrl+Del on the window itself logs a refusal. Sent to a dialog whose
    // parent is the window it must log nothing, so the preview has to tell the two apart.
    void keysOfDialogsAreNotPreviewed() {
        TfmMain* form = CreateShown();
        QVERIFY(form);
        QDialog other(form);
        other.show();
        QTest::keyClick(&other, Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(F->Platform.Messages->Log.isEmpty());
    }

    void closeDeclinedKeepsRunning() {
        TfmMain* form = CreateShown("[Options]\nConfirmExit=1\n");
        QVERIFY(form);
        QVERIFY(form->Options().ConfirmExit);
        F->Platform.Messages->Answers = {false};
        // close() returns false when the close event is refused, which is how the "no" answer
        // becomes visible to the caller.
        QVERIFY(!form->close());
        QCOMPARE(F->Platform.Messages->Log.size(), 1);
        QCOMPARE(F->Platform.Messages->Log[0].Kind, QStringLiteral("question"));
        QCOMPARE(F->Platform.Messages->Log[0].Text, QStringLiteral("Завершить работу программы?"));
        QVERIFY(form->isVisible());
        QVERIFY(ChildOf<QTimer>(form, "Timer")->isActive());
        // the placement is saved, the options are not written
        const QString ini = Ini();
        // ListState stands for the options here: a refused close has already saved the [TfmMain]
        // section but must not write it, whereas closeAccepted expects both.
        QVERIFY2(ini.contains(QStringLiteral("[TfmMain]")), qPrintable(ini));
        QVERIFY2(!ini.contains(QStringLiteral("ListState")), qPrintable(ini));
    }

    void closeAccepted_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("questions");
        QTest::newRow("confirmed") << QByteArray("[Options]\nConfirmExit=1\n") << 1;
        QTest::newRow("without asking") << QByteArray("[Options]\nConfirmExit=0\n") << 0;
    }
    void closeAccepted() {
        QFETCH(QByteArray, ini);
        QFETCH(int, questions);
        TfmMain* form = CreateShown(ini);
        QVERIFY(form);
        // In the row without asking this answer stays unused; the expected count of 0 log entries
        // shows that no question was put.
        F->Platform.Messages->Answers = {true};
        ChildOf<QAction>(form, "mmExit")->trigger();
        QCOMPARE(F->Platform.Messages->Log.size(), questions);
        QVERIFY(!form->isVisible());
        QVERIFY(!ChildOf<QTimer>(form, "Timer")->isActive());
        const QString text = Ini();
        QVERIFY2(text.contains(QStringLiteral("[TfmMain]")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("ListState")), qPrintable(text));
    }

    void sessionEndAsksNothing() {
        TfmMain* form = CreateShown("[Options]\nConfirmExit=1\n");
        QVERIFY(form);
        // The Tag is set by hand to a value that the ini given above does not contain, so finding
        // ListState=2 later proves that the current state was written.
        ChildOf<TShortcutListView>(form, "ListView")->Tag = 2;
        form->SessionEnding();
        QVERIFY(F->Platform.Messages->Log.isEmpty());
        const QString ini = Ini();
        QVERIFY2(ini.contains(QStringLiteral("[TfmMain]")), qPrintable(ini));
        QVERIFY2(ini.contains(QStringLiteral("ListState=2")), qPrintable(ini));
        // ConfirmExit is still 1, yet a close that follows the session's end must go through
        // without a question, as nobody may be there to answer it.
        QVERIFY(form->close());
        QVERIFY(F->Platform.Messages->Log.isEmpty());
    }

    void mainMenu() {
        TfmMain* form = Create();
        QList<QAction*> actions = ChildOf<QMenuBar>(form, "RxMainMenu")->actions();
        // "Каталог" sits after "Параметры"; the window's five commands are the others
        QCOMPARE(actions.size(), 6);
        QCOMPARE(actions[1]->menu(), ChildOf<QMenu>(form, "mmCatalogue"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Каталог"));
        // Only the local copy of the list is changed. Without "Каталог" the remaining five line up
        // with their Tags, so index i has Tag i + 1 and picture i.
        actions.removeAt(1);
        const QStringList names{"mmOptions", "mmInternet", "mmEmail", "mmAbout", "mmExit"};
        const QStringList captions{"Параметры", "Internet", "E-mail", "О программе", "Выход"};
        QCOMPARE(actions.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(actions[i]->objectName(), names[i]);
            QCOMPARE(actions[i]->text(), captions[i]);
            QCOMPARE(TagOf(actions[i]), i + 1);
            QVERIFY(!actions[i]->isCheckable());
            QVERIFY(!actions[i]->icon().isNull());
            QVERIFY(actions[i]->menu() == nullptr);
            // the picture is the menu pictures' Tag - 1
            QCOMPARE(actions[i]->icon().pixmap(16).toImage(),
                     form->MenuImages().Pixmap(i).toImage());
        }
        QVERIFY(ChildOf<QAction>(form, "mmOptions")->font().bold());
        QVERIFY(!ChildOf<QAction>(form, "mmExit")->font().bold());
    }

    void catalogueMenu() {
        // every command over the whole catalogue, each shown with the key its action answers to
        TfmMain* form = Create();
        // Each entry is the object name, a space and the shortcut text. An action without a
        // shortcut therefore keeps a trailing space, as in "actionImport ", and separators become
        // "-".
        QStringList items;
        for (QAction* action : ChildOf<QMenu>(form, "mmCatalogue")->actions())
            items << (action->isSeparator() ? QStringLiteral("-")
                                            : action->objectName() + QLatin1Char(' ') +
                                                  action->shortcut().toString());
        QCOMPARE(items,
                 (QStringList{"actionFind Ctrl+F", "-", "actionUndo Ctrl+Z", "actionRedo Ctrl+Y",
                              "-", "actionImport ", "actionExport ", "actionShowBackups ",
                              "actionShowBin ", "-", "actionCheckShortcuts ",
                              "actionFindDuplicates ", "-", "actionReload F5"}));
        QCOMPARE(ChildOf<QAction>(form, "actionFind")->text(), QStringLiteral("Найти…"));
        // the menu runs the command its item shows
        ChildOf<QMenu>(form, "mmCatalogue")->actions().constFirst()->trigger();
        // The form was never shown, so isVisible() would be false for every child.
        // isVisibleTo(form) asks whether the field would be seen once the form is, which is what
        // the command changes.
        QVERIFY(ChildOf<QLineEdit>(form, "edFind")->isVisibleTo(form));
    }

    // The picture index is Tag - 1, and a Tag of 0 leaves the given index alone: Tag 5 with 7
    // given yields 4, Tag 0 keeps 7. A negative Tag is not special, so -2 yields -3.
    void menuImageIndexRule_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("result");
        QTest::newRow("tag 1") << 1 << -1 << 0;
        QTest::newRow("tag 5") << 5 << 7 << 4;
        QTest::newRow("no tag leaves it") << 0 << 7 << 7;
        QTest::newRow("negative tag") << -2 << 7 << -3;
    }
    void menuImageIndexRule() {
        QFETCH(int, tag);
        QFETCH(int, given);
        QFETCH(int, result);
        TfmMain* form = Create();
        QAction item(QStringLiteral("x"));
        SetTag(&item, tag);
        int index = given;
        // The index is passed by reference and serves as both input and result, which is why it
        // starts out as the row's given value.
        form->RxMainMenuGetImageIndex(ChildOf<QMenuBar>(form, "RxMainMenu"), &item, 0, index);
        QCOMPARE(index, result);
    }

    void trayMenu() {
        TfmMain* form = Create();
        QCOMPARE(ChildOf<QSystemTrayIcon>(form, "RxTrayIcon")->toolTip(),
                 QStringLiteral("Ярлыкарь 1.0"));
        QCOMPARE(ChildOf<QSystemTrayIcon>(form, "RxTrayIcon")->contextMenu(),
                 ChildOf<QMenu>(form, "PopupMenuTray"));
        // the quick-open box's command, the shortcuts' submenu and separators come first
        QList<QAction*> items = ChildOf<QMenu>(form, "PopupMenuTray")->actions();
        // The ten entries are checked in slices: two for quick open and its separator, three for
        // the two submenus and their separator, then the five named items. items is cut down with
        // mid() after each slice, so the indices start from 0 again.
        QCOMPARE(items.size(), 10);
        QCOMPARE(items[0]->objectName(), QStringLiteral("actionQuickOpen"));
        QCOMPARE(items[0]->text(), QStringLiteral("Найти…"));
        QVERIFY(items[1]->isSeparator());
        items = items.mid(2);
        QCOMPARE(items[0]->text(), QStringLiteral("Ярлыки"));
        QVERIFY(items[0]->menu());
        QCOMPARE(items[1]->text(), QStringLiteral("Недавние"));
        QVERIFY(items[1]->menu());
        QVERIFY(items[2]->isSeparator());
        items = items.mid(3);
        const QStringList names{"pmTrayOpen", "pmTrayAbout", "pmTrayOptions", "pmTraySep1",
                                "pmTrayClose"};
        const QStringList captions{"Восстановить", "О программе ...", "Параметры ...", "",
                                   "Закрыть"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(items[i]->objectName(), names[i]);
            QCOMPARE(items[i]->text(), captions[i]);
        }
        QVERIFY(items[3]->isSeparator());
        QCOMPARE(ChildOf<QMenu>(form, "PopupMenuTray")->defaultAction(),
                 ChildOf<QAction>(form, "pmTrayOpen"));
    }

    void trayItemsRunTheirHandlers_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("about") << "pmTrayAbout"
                               << "fmAbout";
        QTest::newRow("options") << "pmTrayOptions"
                                 << "fmOptions";
    }
    void trayItemsRunTheirHandlers() {
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        TModalAnswer closer(TModal::AnyNumber);
        auto* action = ChildOf<QMenu>(form, "PopupMenuTray")->findChild<QAction*>(item);
        // findChild follows ownership, not menu membership. An action shown in the menu may belong
        // to the form instead, so the form is searched when the menu has no such child.
        if (!action)
            action = form->findChild<QAction*>(item);
        QVERIFY(action);
        action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(closer.Seen, QStringList{dialog}, TestWaitMs);
    }

    void trayCloseAndRestore() {
        TfmMain* form = CreateShown("[Options]\nConfirmExit=1\n");
        QVERIFY(form);
        // "Закрыть" asks like every close request
        F->Platform.Messages->Answers = {false};
        ChildOf<QAction>(form, "pmTrayClose")->trigger();
        QCOMPARE(F->Platform.Messages->Texts(), QStringList{"Завершить работу программы?"});
        QVERIFY(form->isVisible());
        // "Восстановить" shows a hidden window again and keeps the taskbar button hidden
        form->hide();
        // Taken after the window is hidden and before it is restored, so the check at the end
        // counts only the one taskbar call that restoring makes.
        const int hints = F->Platform.Taskbar->Calls;
        ChildOf<QAction>(form, "pmTrayOpen")->trigger();
        QVERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        QVERIFY(!form->MinimizedToTray());
        QCOMPARE(F->Platform.Taskbar->Calls, hints + 1);
    }

    // Under an open dialog the tray menu only restores: its other items are off, and triggered
    // anyway they open nothing and close nothing; the dialog is modal to the window only.
    void trayMenuUnderADialog_data() {
        QTest::addColumn<QString>("item");
        QTest::newRow("about") << "pmTrayAbout";
        QTest::newRow("options") << "pmTrayOptions";
        QTest::newRow("close") << "pmTrayClose";
    }
    void trayMenuUnderADialog() {
        QFETCH(QString, item);
        TfmMain* form = CreateShown();
        QVERIFY(form);
        auto* action = ChildOf<QMenu>(form, "PopupMenuTray")->findChild<QAction*>(item);
        QVERIFY(action);
        QStringList opened;
        // modality and enabled start with the opposite of what is expected, so the checks fail if
        // the timer callback never gets to run.
        Qt::WindowModality modality = Qt::NonModal;
        bool enabled = true;
        bool closed = false;
        // Queued before the dialog opens, because TriggerAction below does not return while the
        // dialog is up. The callback therefore runs inside the dialog's own event loop and stores
        // its findings for the checks afterwards.
        QTimer::singleShot(0, form, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            modality = dialog->windowModality();
            Q_EMIT ChildOf<QMenu>(form, "PopupMenuTray")->aboutToShow();
            enabled = action->isEnabled();
            QTimer poll;
            poll.start(10);
            // If the triggered item did open a modal dialog, trigger() would not return until that
            // dialog closed. This timer still ticks in the nested loop, so it can note the name of
            // any modal window other than the first.
            connect(&poll, &QTimer::timeout, [&] {
                QWidget* now = QApplication::activeModalWidget();
                if (now && now != dialog)
                    opened << now->objectName();
            });
            action->trigger();
            QTest::qWait(100);
            closed = !form->isVisible();
            // Ends the dialog's loop, which lets the TriggerAction call below return and the
            // remaining checks run.
            static_cast<QDialog*>(dialog)->reject();
        });
        QVERIFY(TriggerAction(form, "actionAddGroup")); // the group dialog, until rejected above
        QCOMPARE(modality, Qt::WindowModal);
        QVERIFY(!enabled);
        QVERIFY2(opened.isEmpty(), qPrintable(opened.join(", ")));
        QVERIFY(!closed);
        QVERIFY(form->isVisible());
        // with the dialog gone the items are on again
        Q_EMIT ChildOf<QMenu>(form, "PopupMenuTray")->aboutToShow();
        QVERIFY(action->isEnabled());
    }

    void minimizeWithoutTrayStaysMinimized() {
        TfmMain* form = CreateShown();
        QVERIFY(form);
        // A precondition of the test: it holds only where the platform offers no system tray,
        // since with one, minimizing could hide the window instead.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        form->showMinimized();
        QTest::qWait(30);
        QVERIFY(!form->MinimizedToTray());
        // Qt still counts a minimized window as visible, so this fails only if the window was
        // really hidden.
        QVERIFY(form->isVisible());
        QVERIFY(ChildOf<QTimer>(form, "Timer")->isActive());
    }
};

// Expands to a main() that creates the application object and runs the private slots in the order
// they are declared, using a slot named with _data to supply the rows for its namesake.
QTEST_MAIN(TMainWindowTest)
#include "tst_MainWindow.moc"
