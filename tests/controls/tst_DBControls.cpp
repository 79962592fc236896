// SPDX-License-Identifier: GPL-3.0-or-later
// Bound edit controls on real tables: they show the current row, write back only what the user
// or the program changed, and follow the table's rules for a changed row when it moves.

#include "controls/DBControls.h"
#include "support/StoreFixture.h"
#include <QTest>

class DBControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editShowsCurrentRowAndWritesOnlyChanges() {
        TStoreFixture f;
        f.AddDocs({{1, "first"}, {1, "second"}});
        auto t = f.Open("Docs.db");
        TDataSource ds;
        ds.SetDataSet(t.get());
        TDBEdit ed;
        TDBMemo me;
        ed.SetDataSource(&ds, "Name");
        me.SetDataSource(&ds, "Notes");
        QCOMPARE(ed.text(), QString("first"));
        QCOMPARE(me.toPlainText(), QString("notes of first"));
        t->Next();
        QCOMPARE(ed.text(), QString("second"));
        QVERIFY(!ed.Modified()); // loading the value is not a change

        // Unchanged controls leave the field as the program wrote it.
        t->Edit();
        t->FieldByName("Name").SetAsString("by program");
        t->Post();
        QCOMPARE(f.StoredDocs().at(1), QString("2:1:by program"));
        QCOMPARE(ed.text(), QString("by program"));

        // What the user types is in the field when the row is posted, cut to its width.
        t->Edit();
        ed.selectAll();
        QTest::keyClicks(&ed, QString(35, QChar('w')));
        me.clear();
        QTest::keyClicks(&me, "line one");
        QTest::keyClick(&me, Qt::Key_Return);
        QTest::keyClicks(&me, "line two");
        QVERIFY(ed.Modified() && t->Modified());
        t->Post();
        QCOMPARE(t->FieldByName("Name").AsString(), QString(30, QChar('w')));
        QCOMPARE(t->FieldByName("Notes").AsString(), QString("line one\nline two"));
        QCOMPARE(f.StoredDocs().at(1), "2:1:" + QString(30, QChar('w')));
    }

    void changedControlFollowsMoveRule_data() {
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("change");
        QTest::newRow("edit changed") << false << true;
        QTest::newRow("edit unchanged") << false << false;
        QTest::newRow("append changed") << true << true;
        QTest::newRow("append unchanged") << true << false;
    }
    void changedControlFollowsMoveRule() {
        QFETCH(bool, append);
        QFETCH(bool, change);
        TStoreFixture f;
        f.AddDocs({{1, "a"}, {1, "b"}});
        auto t = f.Open("Docs.db");
        TDataSource ds;
        ds.SetDataSet(t.get());
        TDBEdit ed;
        ed.SetDataSource(&ds, "Name");
        append ? t->Append() : t->Edit();
        QCOMPARE(ed.text(), append ? QString() : QString("a"));
        if (change)
            ed.setText("set by program"); // a change made by the program counts as well
        t->First();                       // a move: store a changed row, drop an unchanged one
        QStringList expected{"1:1:a", "2:1:b"};
        if (change && append)
            expected << "3:0:set by program";
        else if (change)
            expected[0] = "1:1:set by program";
        QCOMPARE(f.StoredDocs(), expected);
    }

    void bindingToMissingFieldIsAnError() {
        TStoreFixture f;
        auto t = f.Open("Group.db");
        TDataSource ds;
        ds.SetDataSet(t.get());
        TDBEdit ed;
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ed.SetDataSource(&ds, "Notes"));
        // A source that goes away leaves the control empty and harmless.
        auto ds2 = std::make_unique<TDataSource>();
        ds2->SetDataSet(t.get());
        ed.SetDataSource(ds2.get(), "Name");
        ds2.reset();
        t->Append();
        t->Cancel();
    }
};

QTEST_MAIN(DBControlsTest)
#include "tst_DBControls.moc"
