// SPDX-License-Identifier: GPL-3.0-or-later
// Finding shortcuts through the real window on a real catalogue: what each query lists, with
// the groups, and what the keys and commands do with the matches.
#include "app/Main.h"
#include "catalog/Session.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "support/TestWindow.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

// Drives the find field of the real window and reads the outcome back from the list, the tree and
// the catalogue. CreateShown fills three groups and three shortcuts and opens the window; the
// tests then open the field, send text through Type and compare what Listed returns. While matches
// are shown the tree has no selected group, and the tests use that as the sign that finding is on.
// The window is rebuilt for every data row, so a deletion in one test does not reach another.
class TFindTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWindow> FWin;
    // Id of the group "Счета", kept so that a test can check that Esc goes back to the group
    // selected before finding.
    int FBills = 0;

    // "Письма" > "Старые" > "Совсем старые", and "Счета"; "Счета" is selected.
    TfmMain* CreateShown() {
        // The rows are added before OpenShown, so the window finds them when it first reads the
        // tables.
        FWin = std::make_unique<TTestWindow>();
        const int letters = FWin->Catalogue.AddGroup(0, QStringLiteral("Письма"));
        const int old = FWin->Catalogue.AddGroup(letters, QStringLiteral("Старые"));
        const int older = FWin->Catalogue.AddGroup(old, QStringLiteral("Совсем старые"));
        FBills = FWin->Catalogue.AddGroup(0, QStringLiteral("Счета"));
        FWin->Catalogue.AddDoc(letters, QStringLiteral("Отчёт за май"),
                               QStringLiteral("/docs/may-report.odt"),
                               QStringLiteral("для бухгалтерии"));
        FWin->Catalogue.AddDoc(older, QStringLiteral("Акт сверки"), QStringLiteral("/arch/akt.pdf"),
                               QStringLiteral("ЁЛКА во дворе"));
        FWin->Catalogue.AddDoc(FBills, QStringLiteral("Счёт №12"),
                               QStringLiteral("/Bills/Schet12.PDF"));
        TfmMain* form = FWin->OpenShown();
        if (!form)
            return nullptr;
        // Starts on a group that holds one shortcut of its own, which makes a return to it easy to
        // tell from a list of matches.
        Tree()->Select(form->NodeOfGroup(FBills));
        return form;
    }
    // The controls are looked up by object name at each call, so no pointer is left over from a
    // window that cleanup has destroyed.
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
        for (int i = 0; i < List()->Count(); ++i)
            out << List()->Item(i)->Caption() + QStringLiteral(" @ ") +
                       List()->Item(i)->SubItems.value(2);
        return out;
    }
    void Type(const QString& text) {
        // Clearing first makes each call a new query and not an addition to the last one.
        Field()->clear();
        // key by key, as typed (the test's own key clicks take ASCII only)
        for (const QChar c : text) {
            // The character travels in the event's text; the key code matters little here, so a
            // blank gets Key_Space and the rest Key_unknown. sendEvent delivers at once and does
            // not take ownership, which is why the events can live on the stack.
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
    // Called by the test framework after each data row, also when the row failed.
    void cleanup() { FWin.reset(); }

    void queries_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("listed");
        const QString report = QStringLiteral("Отчёт за май @ Письма");
        const QString act = QStringLiteral("Акт сверки @ Письма / Старые / Совсем старые");
        const QString bill = QStringLiteral("Счёт №12 @ Счета");
        QTest::newRow("е finds ё") << "отчет" << QStringList{report};
        QTest::newRow("case ignored") << "ОТЧЁТ" << QStringList{report};
        // Two blanks between the words: the empty piece between them must not count as a word.
        QTest::newRow("words in any order") << "май  отчёт" << QStringList{report};
        QTest::newRow("notes") << "бухгалтер" << QStringList{report};
        // The query has "е" and the notes have "Ё", so both the letter and the case are levelled.
        QTest::newRow("ё in the notes, in a deep group") << "елка" << QStringList{act};
        QTest::newRow("path, any case") << "schet12.pdf" << QStringList{bill};
        // The single letter is in both captions. The report is not listed although its group
        // "Письма" contains the letter, so group names are not searched.
        QTest::newRow("several shortcuts") << "с" << QStringList{act, bill};
        // Each word is found in a different shortcut; a match needs every word in the same one.
        QTest::newRow("a word of each: no match") << "акт май" << QStringList{};
        QTest::newRow("no match") << "квитанция" << QStringList{};
        QTest::newRow("blanks list nothing") << "   " << QStringList{};
    }
    void queries() {
        QFETCH(QString, query);
        QFETCH(QStringList, listed);
        QVERIFY(CreateShown());
        List()->ActiveView()->setFocus();
        // Pressed with the focus in the list, so the key has to open the field and move the focus
        // there.
        QTest::keyClick(List()->ActiveView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Field()->isVisible());
        QCOMPARE(QApplication::focusWidget(), Field());
        // Opening the field already clears the tree selection, before a letter is typed.
        QCOMPARE(Tree()->Selected(), nullptr);
        Type(query);
        QStringList sorted = Listed();
        // Sorting makes the comparison independent of display order, so a row's expected list must
        // itself be in sorted order: "Акт..." before "Счёт...".
        sorted.sort();
        QCOMPARE(sorted, listed);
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
        // Home puts the cursor before the "а", so Delete turns "акт" into "кт". The empty message
        // log and the three remaining rows show that the key did not reach the delete command.
        QTest::keyClick(Field(), Qt::Key_Home);
        QTest::keyClick(Field(), Qt::Key_Delete);
        QCOMPARE(Field()->text(), QStringLiteral("кт"));
        QVERIFY(FWin->Platform.Messages->Log.isEmpty());
        QCOMPARE(int(FWin->Catalogue.Docs().size()), 3);

        // Down goes to the matches; the information panel names the group
        Type(QStringLiteral("с"));
        QTest::keyClick(Field(), Qt::Key_Down);
        QAbstractItemView* view = List()->ActiveView();
        QCOMPARE(QApplication::focusWidget(), view);
        // Selects one match and unselects the rest, so that Delete has exactly one shortcut to
        // remove.
        for (int i = 0; i < List()->Count(); ++i)
            List()->Item(i)->SetSelected(List()->Item(i)->Caption() ==
                                         QStringLiteral("Акт сверки"));
        QVERIFY(FWin->Window->findChild<QLabel*>(QStringLiteral("Panel6"))
                    ->text()
                    .contains(QStringLiteral("Совсем старые")));

        // Delete removes that row, and the list still shows the matches left
        QTest::keyClick(view, Qt::Key_Delete);
        // One message is logged and no answer was scripted, so the default answer lets the
        // deletion go ahead.
        QCOMPARE(FWin->Platform.Messages->Log.size(), 1);
        QCOMPARE(int(FWin->Catalogue.Docs().size()), 2);
        for (const TDocRow& row : FWin->Catalogue.Docs())
            QVERIFY(row.Name != QStringLiteral("Акт сверки"));
        QCOMPARE(Listed(), QStringList{QStringLiteral("Счёт №12 @ Счета")});
        // Still no group selected: deleting a match does not leave finding.
        QCOMPARE(Tree()->Selected(), nullptr);

        // Esc ends it: the group of before, with its own shortcuts
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!Field()->isVisible());
        QCOMPARE(Tree()->Selected(), FWin->Window->NodeOfGroup(FBills));
        QCOMPARE(List()->Count(), 1);
        // Outside finding the group column is empty again.
        QCOMPARE(List()->Item(0)->SubItems.value(2), QString());

        // choosing a group ends it too
        QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
        Type(QStringLiteral("отчёт"));
        Tree()->Select(Tree()->FirstNode());
        QVERIFY(!Field()->isVisible());
        // The first node is the root, which lists the shortcuts of all groups: two of the three
        // are left after the deletion.
        QCOMPARE(List()->Count(), 2);
    }
};

QTEST_MAIN(TFindTest)
#include "tst_Find.moc"
