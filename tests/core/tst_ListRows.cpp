// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut list's compact rows: every text comes back as it went in, whatever its length,
// and the order captions sort in: sort keys agree with the collator, digit runs as numbers.

#include "core/Collation.h"
#include "core/ListRows.h"
#include <QCollator>
#include <QTest>
#include <algorithm>
#include <numeric>

class ListRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void texts_data() {
        QTest::addColumn<QByteArray>("caption");
        QTest::addColumn<QByteArray>("notes");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("Cyrillic") << QStringLiteral("Акт №12").toUtf8()
                                  << QStringLiteral("подписан").toUtf8() << QByteArray("/a/b");
        // lengths of one, two and three seven-bit groups
        QTest::newRow("127 and 128 bytes")
            << QByteArray(127, 'a') << QByteArray(128, 'b') << QByteArray("/p");
        QTest::newRow("a long path") << QByteArray("x") << QByteArray() << QByteArray(20000, '/');
    }
    void texts() {
        QFETCH(QByteArray, caption);
        QFETCH(QByteArray, notes);
        QFETCH(QByteArray, path);
        TListRows rows;
        rows.Append(1, 5, "before", "n", "/before");
        rows.Append(42, 7, caption, notes, path);
        rows.Append(3, 0, "after", "", "/after");
        QCOMPARE(rows.Size(), 3);
        QCOMPARE(rows.IdAt(1), 42);
        QCOMPARE(rows.ImageAt(1), 7);
        QCOMPARE(rows.TextAt(1, 0), QByteArrayView(caption));
        QCOMPARE(rows.TextAt(1, 1), QByteArrayView(notes));
        QCOMPARE(rows.TextAt(1, 2), QByteArrayView(path));
        // the neighbours are untouched by the row between them
        QCOMPARE(rows.TextAt(0, 2), QByteArrayView("/before"));
        QCOMPARE(rows.TextAt(2, 0), QByteArrayView("after"));
    }

    // Membership of a set of IDs, whether it is kept as bits (IDs close together) or sorted (IDs
    // far apart), at the edges of its span and of the 32-bit range.
    void idSet_data() {
        QTest::addColumn<QList<qint32>>("ids");
        QTest::addColumn<QList<qint32>>("absent");
        QTest::newRow("none") << QList<qint32>{} << QList<qint32>{0, 1, -1};
        QTest::newRow("close together, repeated")
            << QList<qint32>{7, 3, 64, 63, 3, 130} << QList<qint32>{2, 4, 62, 65, 129, 131, 8};
        QTest::newRow("negative") << QList<qint32>{-5, -1, 0}
                                  << QList<qint32>{-6, -4, -2, 1, 2147483647};
        QTest::newRow("far apart") << QList<qint32>{1, 100000000, 2147483647, -2147483647 - 1}
                                   << QList<qint32>{0, 2, 99999999, 2147483646, -2147483647};
    }
    void idSet() {
        QFETCH(QList<qint32>, ids);
        QFETCH(QList<qint32>, absent);
        const TIdSet set(ids);
        QCOMPARE(set.IsEmpty(), ids.isEmpty());
        for (qint32 id : ids)
            QVERIFY2(set.Contains(id), qPrintable(QString::number(id)));
        for (qint32 id : absent)
            QVERIFY2(!set.Contains(id), qPrintable(QString::number(id)));
    }

    // Sort keys come in the order of their bytes (a key that begins another first) either way,
    // equal keys in the order they were made, whether they differ in their first sixteen bytes
    // or after them.
    void keyOrder_data() {
        QTest::addColumn<QByteArrayList>("keys");
        const QByteArray sixteen(16, 'k');
        QTest::newRow("short") << QByteArrayList{"b", "a", "", "ab", "a"};
        QTest::newRow("high bytes") << QByteArrayList{"\xff", "\x7f", "\x80\x01", "\x80"};
        QTest::newRow("eight and sixteen bytes")
            << QByteArrayList{"abcdefgh", "abcdefg",     "abcdefgh\x01",
                              sixteen,    sixteen + "a", sixteen.left(15) + "\xff"};
        QTest::newRow("past sixteen bytes") << QByteArrayList{sixteen + "zz",
                                                              sixteen + "za",
                                                              sixteen + "z",
                                                              sixteen + "za",
                                                              sixteen + QByteArray(300, 'y'),
                                                              sixteen};
        // zero bytes against a key that ends there, within the first sixteen bytes and after
        QTest::newRow("zero bytes")
            << QByteArrayList{QByteArray("a\0", 2),           "a",
                              QByteArray("a\0\0", 3),         sixteen + QByteArray(20, '\0'),
                              sixteen + QByteArray(17, '\0'), sixteen + QByteArray(16, '\0') + "b"};
    }
    void keyOrder() {
        QFETCH(QByteArrayList, keys);
        for (const bool descending : {false, true}) {
            ListText::TKeyBlocks blocks;
            std::vector<quint32> keyAt;
            for (const QByteArray& key : keys)
                keyAt.push_back(blocks.Append(
                    [&](std::vector<unsigned char>& out) { out.assign(key.begin(), key.end()); }));
            std::vector<quint32> expected(keys.size());
            std::iota(expected.begin(), expected.end(), 0u);
            std::stable_sort(expected.begin(), expected.end(), [&](quint32 a, quint32 b) {
                return descending ? keys[b] < keys[a] : keys[a] < keys[b];
            });
            QCOMPARE(blocks.Order(keyAt, descending), expected);
        }
    }

    // Captions in the order the list shows them, from first to last.
    void order_data() {
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("digit runs as numbers") << QStringList{
            QStringLiteral("Акт 2"), QStringLiteral("Акт 10"), QStringLiteral("Акт 100")};
        QTest::newRow("numbered names")
            << QStringList{QStringLiteral("Акт №101"), QStringLiteral("Акт №10010")};
        QTest::newRow("alphabet, not code points")
            << QStringList{QStringLiteral("ёж"), QStringLiteral("жук"), QStringLiteral("яблоко")};
        QTest::newRow("lower case first")
            << QStringList{QStringLiteral("акт"), QStringLiteral("Акт")};
    }
    void order() {
        QFETCH(QStringList, captions);
        const QCollator& collator = UserCollator();
        for (qsizetype i = 1; i < captions.size(); ++i)
            QVERIFY2(collator.compare(captions[i - 1], captions[i]) < 0,
                     qPrintable(captions[i - 1] + QStringLiteral(" < ") + captions[i]));
        // the sort keys order the same way
        const TKeyCollator keys(CollationLocale());
        std::vector<std::vector<unsigned char>> made;
        for (const QString& caption : captions) {
            made.emplace_back();
            keys.AppendKey(caption, made.back());
        }
        QVERIFY(std::is_sorted(made.begin(), made.end()));
        QVERIFY(std::adjacent_find(made.begin(), made.end()) == made.end());
    }
};

QTEST_GUILESS_MAIN(ListRowsTest)
#include "tst_ListRows.moc"
