// SPDX-License-Identifier: GPL-3.0-or-later
// Finding shortcuts through the real window on a real catalogue: what each query lists, with
// the groups, and what the keys and commands do with the matches.
#include "app/Main.h"
#include "catalog/store/Session.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "support/ModalAnswer.h"
#include "support/TestWindow.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

// Fills a small catalogue, opens the main window on it and works the find field with keys, clicks
// and pasted text, then compares the list, the status bar, the tree and the stored rows. A test
// calls CreateShown first, because the helpers look their widgets up by object name in the window
// it makes. Type feeds a query as key events and lets the search run, while tests that set the
// text at once wait for the status bar to report the result. The window is dropped after each test
// or data row, so selection, undo steps and rows don't carry over.
class TFindTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWindow> FWin;
    // ID of the group "Счета", set by CreateShown. It receives the bulk rows of the big search and
    // is the selection expected back after Esc.
    int FBills = 0;

    // "Письма" > "Старые" > "Совсем старые", and "Счета"; "Счета" is selected.
    TfmMain* CreateShown() {
        FWin = std::make_unique<TTestWindow>();
        const int letters = FWin->Catalogue.AddGroup(0, QStringLiteral("Письма"));
        const int old = FWin->Catalogue.AddGroup(letters, QStringLiteral("Старые"));
        const int older = FWin->Catalogue.AddGroup(old, QStringLiteral("Совсем старые"));
        FBills = FWin->Catalogue.AddGroup(0, QStringLiteral("Счета"));
        // The three shortcuts differ in where a query can hit: this one has plain notes, the next
        // a capital "Ё" in its notes and a group three levels deep, the last mixed case in its
        // path.
        FWin->Catalogue.AddDoc(letters, QStringLiteral("Отчёт за май"),
                               QStringLiteral("/docs/may-report.odt"),
                               QStringLiteral("для бухгалтерии"));
        FWin->Catalogue.AddDoc(older, QStringLiteral("Акт сверки"), QStringLiteral("/arch/akt.pdf"),
                               QStringLiteral("ЁЛКА во дворе"));
        FWin->Catalogue.AddDoc(FBills, QStringLiteral("Счёт №12"),
                               QStringLiteral("/Bills/Schet12.PDF"));
        TfmMain* form = FWin->OpenShown();
        // The callers wrap this in QVERIFY, so a null ends the test before a helper uses the
        // window.
        if (!form)
            return nullptr;
        Tree()->Select(FWin->NodeById(FBills));
        return form;
    }
    TGroupTreeView* Tree() const {
        return FWin->Window->findChild<TGroupTreeView*>(QStringLiteral("TreeView"));
    }
    TShortcutListView* List() const {
        return FWin->Window->findChild<TShortcutListView*>(QStringLiteral("ListView"));
    }
    QLineEdit* Field() const {
        return FWin->Window->findChild<QLineEdit*>(QStringLiteral("edFind"));
    }
    // "caption @ group" of every listed shortcut, in display order.
    QStringList Listed() const {
        QStringList out;
        // The third subitem holds the group path while matches are shown, as in "Акт сверки @
        // Письма / Старые / Совсем старые"; with a group listed normally it is empty.
        for (int i = 0; i < List()->Count(); ++i)
            out << List()->Item(i)->Caption() + QStringLiteral(" @ ") +
                       List()->Item(i)->SubItems.value(2);
        return out;
    }
    QString Status() const {
        return FWin->Window->findChild<TStatusBar*>(QStringLiteral("StatusBar"))->Panel(0).Text;
    }
    void Type(const QString& text) {
        // A second call replaces the earlier query instead of adding to it.
        Field()->clear();
        // key by key, as typed (the test's own key clicks take ASCII only)
        for (const QChar c : text) {
            // The character travels as the event's text, which is what the line edit inserts; the
            // key code matters little, so letters get Key_unknown.
            QKeyEvent press(QEvent::KeyPress,
                            c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier,
                            QString(c));
            QApplication::sendEvent(Field(), &press);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(Field(), &release);
        }
        QTest::qWait(20); // the search runs once the typed keys are in
    }

private Q_SLOTS:
    // Qt Test runs this after every test function and every data row, also after a failed one.
    void cleanup() { FWin.reset(); }

    void queries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("listed");
        const QString report = QStringLiteral("Отчёт за май @ Письма");
        const QString act = QStringLiteral("Акт сверки @ Письма / Старые / Совсем старые");
        const QString bill = QStringLiteral("Счёт №12 @ Счета");
        QTest::newRow("е finds ё") << "отчет" << QStringList{report};
        QTest::newRow("case ignored") << "ОТЧЁТ" << QStringList{report};
        // The two blanks between the words must not yield an empty word or otherwise spoil the
        // match.
        QTest::newRow("words in any order") << "май  отчёт" << QStringList{report};
        // A word matches inside a longer one: the notes have "бухгалтерии".
        QTest::newRow("notes") << "бухгалтер" << QStringList{report};
        QTest::newRow("ё in the notes, in a deep group") << "елка" << QStringList{act};
        QTest::newRow("path, any case") << "schet12.pdf" << QStringList{bill};
        // The report is rightly absent though its group "Письма" contains "с": group names are not
        // searched. The Latin "s" in its path is another letter.
        QTest::newRow("several shortcuts") << "с" << QStringList{act, bill};
        // "акт" is in one shortcut and "май" in another; all the words have to be found in the
        // same shortcut.
        QTest::newRow("a word of each: no match") << "акт май" << QStringList{};
        QTest::newRow("no match") << "квитанция" << QStringList{};
        QTest::newRow("blanks list nothing") << "   " << QStringList{};
    }
    void queries() {
        QFETCH(QString, query);
        QFETCH(QStringList, listed);
        QVERIFY(CreateShown());
        // Starts from the list, so that Ctrl+F is seen to move the focus into the field.
        List()->ActiveView()->setFocus();
        QTest::keyClick(List()->ActiveView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Field()->isVisible());
        QCOMPARE(QApplication::focusWidget(), Field());
        // Matches can come from several groups, so no group stays selected while finding.
        QCOMPARE(Tree()->Selected(), nullptr);
        Type(query);
        // Display order is not checked here, so the expected lists must be written in sorted
        // order: "Акт…" before "Счёт…".
        QStringList sorted = Listed();
        sorted.sort();
        QCOMPARE(sorted, listed);
    }

    // A pasted query is looked for as its words each once, at most 16 of them and none longer
    // than 256 characters; the status bar says when the query was shortened.
    void boundedQueries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("status");
        const QString report = QStringLiteral("Отчёт за май @ Письма");
        const QString cut = QStringLiteral(" (запрос сокращён: ищутся первые 16 слов, каждое не "
                                           "длиннее 256 знаков)");
        // 3200 times five one-letter words makes 16,000, but "т" repeats, leaving о, т, ч, е. Four
        // words are below the limit of 16, so the status carries no note about shortening.
        QStringList pasted;
        for (int i = 0; i < 3200; ++i)
            pasted << QStringLiteral("о т ч е т");
        QTest::newRow("16,000 pasted words, four of them different")
            << pasted.join(QLatin1Char(' ')) << QStringList{report} << QStringLiteral("Найдено: 1");
        // The first 16 letters all occur in the report's name or notes; the 17th, "ж", does not.
        // Were it looked for too, the result would be 0 instead of 1.
        QTest::newRow("17 words: the 17th is not looked for")
            << QStringLiteral("о т ч е з а м й д л я б у х г р ж") << QStringList{report}
            << QStringLiteral("Найдено: 1") + cut;
        // "от", "отч" and "т" are all parts of "отчет", so whatever contains the longest word
        // contains them too.
        QTest::newRow("a word inside another is looked for once")
            << QStringLiteral("от отч отчет т") << QStringList{report}
            << QStringLiteral("Найдено: 1");
        // 300 times "ж", over the limit of 256; no shortcut has that letter, and the note on
        // shortening still appears with a count of 0.
        QTest::newRow("a word of 300 characters")
            << QString(300, QChar(0x0436)) << QStringList{} << QStringLiteral("Найдено: 0") + cut;
    }
    void boundedQueries() {
        QFETCH(QString, query);
        QFETCH(QStringList, listed);
        QFETCH(QString, status);
        QVERIFY(CreateShown());
        QTest::keyClick(List()->ActiveView(), Qt::Key_F, Qt::ControlModifier);
        Field()->setText(query); // pasted
        // The search ends some time after the text is set, so the final status is waited for
        // before the list is read.
        QTRY_VERIFY(Status().startsWith(QStringLiteral("Найдено")));
        QCOMPARE(Status(), status);
        QCOMPARE(Listed(), listed);
    }

    // A search of a big catalogue runs a slice at a time with the events handled between
    // them; a query typed meanwhile replaces the one under way, and the list shows its matches.
    void newestQueryWinsWhileTheWindowAnswers() {
        QVERIFY(CreateShown());
        {
            // A second connection writes the rows after the window has opened; the block closes it
            // before the search begins.
            SQLite::Database db(FWin->Catalogue.File("Docs.db"), SQLite::OPEN_READWRITE);
            // One transaction for all the rows; without it SQLite would commit 30,000 times. It
            // rolls back if the block is left before commit.
            SQLite::Transaction batch(db);
            SQLite::Statement st(db, "INSERT INTO Docs(GroupID, Name, Path) VALUES(?, ?, ?)");
            for (int i = 0; i < 30000; ++i) {
                st.bind(1, FBills);
                st.bind(2, QStringLiteral("Документ-%1").arg(i).toStdString());
                st.bind(3, QStringLiteral("/docs/%1.txt").arg(i).toStdString());
                st.exec();
                // SQLite needs the statement reset before new values can be bound for the next
                // row.
                st.reset();
            }
            batch.commit();
        }
        QTest::keyClick(List()->ActiveView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Field()->isVisible());
        // at the first moment the window handles events with a search under way, the user
        // types another query
        QString seen;
        QTimer watch;
        // An interval of 0 fires whenever the event loop gets a turn, so the timer can catch the
        // short time a search is under way.
        watch.setInterval(0);
        connect(&watch, &QTimer::timeout, this, [&] {
            // The check on seen makes the replacement happen once; the second search also shows
            // "Поиск…".
            if (seen.isEmpty() && Status().startsWith(QStringLiteral("Поиск…"))) {
                seen = Status();
                Field()->setText(QStringLiteral("документ-7777"));
            }
        });
        watch.start();
        // This query alone would list 11 shortcuts, 1234 and 12340 to 12349, while "документ-7777"
        // fits just one, as 77770 is beyond the 30,000 rows. The single match below thus proves
        // which query won.
        Field()->setText(QStringLiteral("документ-1234"));
        // Both parts are needed: a filled seen shows that events were handled during the search,
        // and "Найдено" that the search which followed has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() && Status().startsWith(QStringLiteral("Найдено")),
                                 20000);
        QCOMPARE(Field()->text(), QStringLiteral("документ-7777"));
        QCOMPARE(Listed(), QStringList{QStringLiteral("Документ-7777 @ Счета")});
        QCOMPARE(Status(), QStringLiteral("Найдено: 1"));
    }

    // The window's keys that edit no text work with the find field focused: what each one does
    // there, after "Счёт №12" was deleted and, for some rows, that deletion undone.
    void windowKeysInTheField_data() {
        QTest::addColumn<QString>("before"); // "deleted", "deleted, undone"; "typed" adds "акт"
        QTest::addColumn<int>("viewBefore");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Written in the order the test gathers them: windows opened, the view if it changed,
        // "restored" if "Счёт №12" is in the catalogue, and the field's text last.
        QTest::addColumn<QStringList>("effects");
        const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
        const QString deleted = QStringLiteral("deleted"),
                      undone = QStringLiteral("deleted, undone");
        using L = QStringList;
        QTest::newRow("Ins adds a shortcut")
            << deleted << 0 << int(Qt::Key_Insert) << 0 << L{"fmDocs:", "field:"};
        // Ctrl+Ins is also a line edit's copy key. The typed text is selected beforehand, so a
        // copy would show up in the clipboard, which the test expects empty.
        QTest::newRow("Ctrl+Ins adds a group, copies nothing")
            << deleted + QStringLiteral(" typed") << 0 << int(Qt::Key_Insert) << ctrl
            << L{"fmGroup:", "field:акт"};
        // Starts from view 3, because a view is reported as an effect when it differs from the one
        // before; the next rows start from 0 for the same reason.
        QTest::newRow("Ctrl+1 large icons")
            << deleted << 3 << int(Qt::Key_1) << ctrl << L{"view:0", "field:"};
        QTest::newRow("Ctrl+2 small icons")
            << deleted << 0 << int(Qt::Key_2) << ctrl << L{"view:1", "field:"};
        QTest::newRow("Ctrl+3 list")
            << deleted << 0 << int(Qt::Key_3) << ctrl << L{"view:2", "field:"};
        QTest::newRow("Ctrl+4 table")
            << deleted << 0 << int(Qt::Key_4) << ctrl << L{"view:3", "field:"};
        QTest::newRow("Ctrl+Z, nothing typed: the catalogue's undo")
            << deleted << 0 << int(Qt::Key_Z) << ctrl << L{"restored", "field:"};
        // The field loses "акт" and the shortcut stays deleted: without "restored" in the list,
        // the catalogue's undo was not touched.
        QTest::newRow("Ctrl+Z after typing: the field's undo")
            << deleted + QStringLiteral(" typed") << 0 << int(Qt::Key_Z) << ctrl << L{"field:"};
        // Redo deletes the shortcut again, so "restored" must be missing although the row began
        // with it present.
        QTest::newRow("Ctrl+Y, nothing typed: the catalogue's redo")
            << undone << 0 << int(Qt::Key_Y) << ctrl << L{"field:"};
        QTest::newRow("Ctrl+Shift+Z, nothing typed: the catalogue's redo")
            << undone << 0 << int(Qt::Key_Z) << (ctrl | shift) << L{"field:"};
        // Here "restored" is the state left by the earlier undo. It would vanish if the key
        // reached the catalogue's redo instead of the field's.
        QTest::newRow("Ctrl+Y after the field's undo: the field's redo")
            << undone + QStringLiteral(" typed field-undone") << 0 << int(Qt::Key_Y) << ctrl
            << L{"restored", "field:акт"};
        QTest::newRow("Shift+Ins stays the field's paste")
            << deleted << 0 << int(Qt::Key_Insert) << shift << L{"field:"};
    }
    void windowKeysInTheField() {
        QFETCH(QString, before);
        QFETCH(int, viewBefore);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, effects);
        QVERIFY(CreateShown());
        // Reads the stored rows and not the list, which shows matches or nothing while the field
        // is in use.
        auto restored = [this] {
            for (const TDocRow& row : FWin->Catalogue.Docs())
                if (row.Name == QStringLiteral("Счёт №12"))
                    return true;
            return false;
        };
        // "Счёт №12" deleted from its group with Del, and that undone on request
        FWin->Platform.Messages->DefaultAnswer = true;
        QAbstractItemView* view = List()->ActiveView();
        view->setFocus();
        // Item 0 is "Счёт №12", the one shortcut of the group that CreateShown selected.
        List()->Item(0)->SetSelected(true);
        QTest::keyClick(view, Qt::Key_Delete);
        QVERIFY(!restored());
        if (before.startsWith(QStringLiteral("deleted, undone"))) {
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(restored());
        }
        // The buttons count from 1 and the views from 0: viewBefore 3 clicks sbCompShow4, and the
        // list's Tag is then compared with 3.
        FWin->Window->findChild<QToolButton*>(QStringLiteral("sbCompShow%1").arg(viewBefore + 1))
            ->click();
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), Field());
        if (before.contains(QStringLiteral("typed"))) {
            Type(QStringLiteral("акт"));
            Field()->selectAll();
        }
        if (before.contains(QStringLiteral("field-undone"))) {
            // Leaves the field empty but with a step to redo, which is what the Ctrl+Y row needs.
            QTest::keyClick(Field(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(Field()->text(), QString());
        }
        // Cleared after the preparation, so that what is found later comes from the tested key.
        QApplication::clipboard()->clear();
        FWin->Platform.Messages->Log.clear();
        QStringList windows;
        // Has to exist before the key is pressed, since a modal window would hold up keyClick
        // until something closes it. Any number is allowed because most rows open none.
        TModalAnswer closer([&windows](QWidget* w) { windows << DescribeWindow(w); },
                            TModal::AnyNumber);

        QTest::keyClick(Field(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QStringList seen = windows;
        if (List()->Tag != viewBefore)
            seen << QStringLiteral("view:") + QString::number(List()->Tag);
        if (restored())
            seen << QStringLiteral("restored");
        seen << QStringLiteral("field:") + Field()->text();
        QCOMPARE(seen, effects);
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    void keysAndCommandsOnMatches() {
        QVERIFY(CreateShown());
        FWin->Window->findChild<QToolButton*>(QStringLiteral("sbFind"))->click();
        QVERIFY(Field()->isVisible());
        Type(QStringLiteral("акт"));
        QCOMPARE(Listed(),
                 QStringList{QStringLiteral("Акт сверки @ Письма / Старые / Совсем старые")});
        // Enter opens the match; Delete in the field edits the text only
        QTest::keyClick(Field(), Qt::Key_Return);
        QCOMPARE(FWin->Platform.Shell->Opened, QStringList{QStringLiteral("/arch/akt.pdf")});
        // Puts the cursor before the first letter, so Delete has something to remove: "акт"
        // becomes "кт".
        QTest::keyClick(Field(), Qt::Key_Home);
        QTest::keyClick(Field(), Qt::Key_Delete);
        QCOMPARE(Field()->text(), QStringLiteral("кт"));
        QVERIFY(FWin->Platform.Messages->Log.isEmpty());
        // All three shortcuts are still stored, so the Delete above did not reach the catalogue.
        QCOMPARE(int(FWin->Catalogue.Docs().size()), 3);

        // Down goes to the matches; the information panel names the group
        Type(QStringLiteral("с"));
        QTest::keyClick(Field(), Qt::Key_Down);
        QAbstractItemView* view = List()->ActiveView();
        QCOMPARE(QApplication::focusWidget(), view);
        // Goes by caption because the order of the matches is not fixed here, and deselects the
        // other row so that Delete takes just this one.
        for (int i = 0; i < List()->Count(); ++i)
            List()->Item(i)->SetSelected(List()->Item(i)->Caption() ==
                                         QStringLiteral("Акт сверки"));
        QVERIFY(FWin->Window->findChild<QLabel*>(QStringLiteral("Panel6"))
                    ->text()
                    .contains(QStringLiteral("Совсем старые")));

        // Delete removes that row, and the list still shows the matches left
        QTest::keyClick(view, Qt::Key_Delete);
        QCOMPARE(FWin->Platform.Messages->Log.size(), 1);
        QCOMPARE(int(FWin->Catalogue.Docs().size()), 2);
        for (const TDocRow& row : FWin->Catalogue.Docs())
            QVERIFY(row.Name != QStringLiteral("Акт сверки"));
        QCOMPARE(Listed(), QStringList{QStringLiteral("Счёт №12 @ Счета")});
        // Still no group selected: the deletion refreshed the matches without ending the search.
        QCOMPARE(Tree()->Selected(), nullptr);

        // Esc ends it: the group of before, with its own shortcuts
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!Field()->isVisible());
        // "Счета" was selected by CreateShown before the search, which had cleared the selection.
        QCOMPARE(Tree()->Selected(), FWin->NodeById(FBills));
        QCOMPARE(List()->Count(), 1);
        QCOMPARE(List()->Item(0)->SubItems.value(2), QString());

        // choosing a group ends it too
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        Type(QStringLiteral("отчёт"));
        // Selecting in the tree is enough to close the field; no Esc is sent this time.
        Tree()->Select(Tree()->FirstNode());
        QVERIFY(!Field()->isVisible());
        // The first node lists shortcuts from different groups: of the three created, "Акт сверки"
        // is deleted, which leaves the report and the bill.
        QCOMPARE(List()->Count(), 2);
    }
};

QTEST_MAIN(TFindTest)
#include "tst_Find.moc"
