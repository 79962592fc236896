// SPDX-License-Identifier: GPL-3.0-or-later
// The forest of groups from the rows of the group table: parents, orphans, cycles and values
// another tool stored that name no group.

#include "CoreFixture.h"
#include "catalog/store/GroupForest.h"
#include <QTest>

namespace {

// The forest in tree order, one item per row: its ID ("U" when unaddressable) after one dot per
// level of depth.
QString Shape(const TGroupForest& forest) {
    QStringList items;
    for (int row : forest.TreeOrder()) {
        int depth = 0;
        for (int p = forest.ParentRow(row); p != TGroupForest::TopLevel; p = forest.ParentRow(p))
            ++depth;
        const qint32 id = forest.Row(row).ID;
        items << QString(depth, QLatin1Char('.')) +
                     (id == UnaddressableId ? QStringLiteral("U") : QString::number(id));
    }
    return items.join(QLatin1Char(' '));
}

} // namespace

class GroupForestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shape_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("shape");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("top level in row order") << "3:0 1:0 2:0"
                                                << "3 1 2";
        QTest::newRow("children in row order") << "1:0 5:1 2:1 3:5"
                                               << "1 .5 ..3 .2";
        QTest::newRow("child stored before its parent") << "2:1 1:0"
                                                        << "1 .2";
        QTest::newRow("parent naming no group") << "1:0 2:9 3:2"
                                                << "1 2 .3";
        QTest::newRow("own parent") << "1:1 2:1"
                                    << "1 .2";
        QTest::newRow("cycle of two, with a tail") << "1:2 2:1 3:1"
                                                   << "1 .3 2";
        QTest::newRow("cycle of three under a chain") << "1:3 2:1 3:2 4:0 5:2"
                                                      << "1 2 .5 3 4";
        QTest::newRow("negative parent") << "1:-1 2:0"
                                         << "1 2";
        QTest::newRow("unaddressable ID is no parent") << "1:0 U:1 2:U"
                                                       << "1 .U 2";
    }
    void shape() {
        QFETCH(QString, rows);
        QFETCH(QString, shape);
        const TGroupForest forest(GroupRowsOf(rows));
        QCOMPARE(Shape(forest), shape);
        QCOMPARE(forest.TreeOrder().size(), forest.Count());
        // The shown parents say the same, for every row that can be named.
        const QHash<qint32, qint32> shown = forest.ShownParents();
        for (int i = 0; i < forest.Count(); ++i) {
            if (forest.Row(i).ID == UnaddressableId)
                continue;
            const int p = forest.ParentRow(i);
            QCOMPARE(shown.value(forest.Row(i).ID, -99),
                     p == TGroupForest::TopLevel ? 0 : forest.Row(p).ID);
            QVERIFY(forest.Children(p).contains(i));
        }
        QVERIFY(!shown.contains(UnaddressableId));
    }

    // A chain far deeper than any call stack would take, and a cycle as long.
    void deepChains() {
        constexpr int depth = 200000;
        QVector<TGroupRow> chain;
        for (int i = 1; i <= depth; ++i)
            chain.append({i, i - 1, QString()});
        const TGroupForest forest(chain);
        QCOMPARE(forest.TreeOrder().size(), depth);
        QCOMPARE(forest.TreeOrder().last(), depth - 1);
        QCOMPARE(forest.ParentRow(depth - 1), depth - 2);

        chain.first().Parent = depth; // the chain closes into one cycle: every row at the top
        const TGroupForest cycle(chain);
        QCOMPARE(cycle.Children(TGroupForest::TopLevel).size(), depth);
    }

    // Values another tool stored in a real group table.
    void readsForeignValues() {
        TCoreCatalogue c;
        c.Exec("Group",
               "INSERT INTO \"Group\"(ID, Parent, Name) VALUES"
               "(1, 0, 'Верх'), (2, 'abc', 'Текст'), (3, 1.5, 'Дробь'), (4, NULL, 'Пусто'),"
               "(5, 99999999999, 'Большой'), (2147483648, 1, 'Далёкий'), (6, ' 1 ', 'Под')");
        const QStringList stored = c.Groups();
        auto groups = c.Open("Group");
        const QVector<TGroupRow> rows = ReadGroupRows(*groups);
        QStringList read;
        for (const TGroupRow& r : rows)
            read << QStringLiteral("%1:%2:%3")
                        .arg(r.ID == UnaddressableId ? QStringLiteral("U") : QString::number(r.ID))
                        .arg(r.Parent)
                        .arg(r.Name);
        QCOMPARE(read, QStringList({"1:0:Верх", "2:0:Текст", "3:0:Дробь", "4:0:Пусто",
                                    "5:0:Большой", "6:1:Под", "U:1:Далёкий"}));
        QCOMPARE(Shape(TGroupForest(rows)), QStringLiteral("1 .6 .U 2 3 4 5"));
        // Nothing was written back.
        groups.reset();
        QCOMPARE(c.Groups(), stored);
    }
};

QTEST_GUILESS_MAIN(GroupForestTest)
#include "tst_GroupForest.moc"
