// SPDX-License-Identifier: GPL-3.0-or-later
// The record of use over a real file beside the tables: openings and additions noted and kept
// across runs, the last ones opened, shortcuts that are gone forgotten, and the order find
// shows equal matches in.

#include "catalog/history/Bin.h"
#include "catalog/history/Usage.h"
#include "support/Rows.h"
#include "support/StoreFixture.h"
#include <QFileInfo>
#include <QTimeZone>

namespace {
QDateTime At(int minute) {
    return QDateTime(QDate(2026, 12, 1), QTime(10, minute), QTimeZone::utc());
}
} // namespace

class UsageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notesKeptAcrossRuns() {
        TStoreFixture c;
        const QStringList layout = TestRows::Rows(c.File("Docs.db"), "SELECT sql FROM "
                                                                     "sqlite_master");
        {
            TUsage usage(c.Dir.path());
            QVERIFY(usage.Records({1}).isEmpty());
            QVERIFY(usage.LastOpened(10).isEmpty());
            QVERIFY(!QFileInfo::exists(TUsage::FileName(c.Dir.path()))); // a look makes nothing
            usage.NoteAdded({1, 2, 3}, At(0));
            usage.NoteOpened({2}, At(5));
            usage.NoteOpened({1}, At(6));
            usage.NoteOpened({2}, At(7));
            usage.NoteOpened({7}, At(8)); // added before the record was kept
        }
        TUsage usage(c.Dir.path()); // a later run
        const QHash<qint32, TUsage::TRecord> r = usage.Records({1, 2, 3, 7, 9});
        QCOMPARE(r.size(), 4);
        QCOMPARE(r[2].Added, At(0));
        QCOMPARE(r[2].Opened, At(7));
        QCOMPARE(r[2].Opens, 2);
        QCOMPARE(r[3].Opens, 0);
        QVERIFY(!r[3].Opened.isValid());
        QVERIFY(!r[7].Added.isValid()); // unknown
        QCOMPARE(r[7].Opens, 1);
        QCOMPARE(usage.LastOpened(10), (QVector<qint32>{7, 2, 1}));
        QCOMPARE(usage.LastOpened(2), (QVector<qint32>{7, 2}));
        // an opening noted with an earlier clock keeps the latest time
        usage.NoteOpened({2}, At(1));
        QCOMPARE(usage.Records({2})[2].Opened, At(7));
        QCOMPARE(usage.Records({2})[2].Opens, 3);
        // never in the tables
        QCOMPARE(TestRows::Rows(c.File("Docs.db"), "SELECT sql FROM sqlite_master"), layout);
        QCOMPARE(TestRows::Rows(c.File("Usage.db"), "PRAGMA journal_mode"),
                 QStringList{QStringLiteral("delete")});
    }

    void forgetsShortcutsThatAreGone() {
        TStoreFixture c;
        c.AddDocs({{0, QStringLiteral("a")}, {0, QStringLiteral("b")}}); // IDs 1 and 2
        TUsage usage(c.Dir.path());
        usage.NoteOpened({1, 2, 3, 4}, At(0));
        QCOMPARE(usage.Forget(), 2);
        QCOMPARE(usage.Records({1, 2, 3, 4}).keys().size(), 2);
        TestRows::Exec(c.File("Docs.db"), "DELETE FROM Docs WHERE ID = 1");
        QCOMPARE(usage.Forget(), 1);
        QCOMPARE(usage.LastOpened(10), QVector<qint32>{2});
        usage.NoteOpened({2}, At(1)); // the connection goes on after the check
        QCOMPARE(usage.Records({2})[2].Opens, 2);
        // a shortcut in the recycle bin keeps its record, for when it comes back
        Bin::PutShortcuts(c.Dir.path(), {2});
        QCOMPARE(usage.Forget(), 0);
        QCOMPARE(usage.AllRecords().keys(), QList<qint32>{2});
        Bin::Empty(c.Dir.path());
        QCOMPARE(usage.Forget(), 1);
        QVERIFY(usage.AllRecords().isEmpty());
    }

    // The most often opened first, then the latest opened, the rest as they came.
    void rankOrder_data() {
        QTest::addColumn<QVector<qint32>>("ids");
        QTest::addColumn<QVector<int>>("order");
        QTest::newRow("nothing known keeps the order")
            << QVector<qint32>{8, 9} << QVector<int>{0, 1};
        QTest::newRow("often before seldom before never")
            << QVector<qint32>{9, 1, 8, 2, 3} << QVector<int>{3, 4, 1, 0, 2};
        QTest::newRow("same count: the latest first")
            << QVector<qint32>{1, 3} << QVector<int>{1, 0};
        QTest::newRow("empty") << QVector<qint32>{} << QVector<int>{};
    }
    void rankOrder() {
        QFETCH(QVector<qint32>, ids);
        QFETCH(QVector<int>, order);
        TStoreFixture c;
        TUsage usage(c.Dir.path());
        usage.NoteOpened({1, 2, 3}, At(0));
        usage.NoteOpened({2}, At(1));
        usage.NoteOpened({1}, At(2));
        usage.NoteOpened({3}, At(3)); // 1: twice, at 2; 2: twice, at 1; 3: twice, at 3
        usage.NoteOpened({2}, At(4)); // 2: three times
        usage.NoteAdded({8}, At(5));  // added, never opened
        QCOMPARE(usage.RankOrder(ids), order);
    }
};

QTEST_GUILESS_MAIN(UsageTest)
#include "tst_Usage.moc"
