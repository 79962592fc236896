// SPDX-License-Identifier: GPL-3.0-or-later
// The find index: which shortcuts hold every word of a query, over the whole text at once and
// among an earlier query's matches.

#include "catalog/search/Search.h"
#include <QTest>

class SearchTest : public QObject {
    Q_OBJECT
    // name, notes, path of each shortcut; its ID is its position + 1
    static Search::TIndex Fixture() {
        Search::TIndex index;
        index.Add(1, QStringLiteral("Акт №12"), QStringLiteral("подписан"),
                  QStringLiteral("/home/u/Акты/акт12.odt"));
        index.Add(2, QStringLiteral("Отчёт за май"), QString(), QStringLiteral("/srv/o/may.ods"));
        index.Add(3, QStringLiteral("ОТЧЕТ ИЮНЬ"), QStringLiteral("черновик"),
                  QStringLiteral("/srv/o/june.ods"));
        index.Add(4, QStringLiteral("x"), QString(), QString());
        index.Add(5, QStringLiteral("Письмо"), QStringLiteral("ab"), QStringLiteral("cd"));
        return index;
    }

private Q_SLOTS:
    void match_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVector<int>>("ids");
        QTest::newRow("case and ё") << "отчет" << QVector<int>{2, 3};
        QTest::newRow("ё in the query") << "ОТЧЁТ" << QVector<int>{2, 3};
        QTest::newRow("words in any order") << "июнь отчет" << QVector<int>{3};
        QTest::newRow("one word in notes, one in the path") << "черновик june" << QVector<int>{3};
        QTest::newRow("a word missing") << "отчет декабрь" << QVector<int>{};
        QTest::newRow("the first text") << "акт" << QVector<int>{1};
        QTest::newRow("the whole of the last text") << "cd" << QVector<int>{5};
        QTest::newRow("a one-letter text") << "x" << QVector<int>{4};
        QTest::newRow("not across two fields") << "bc" << QVector<int>{};
        QTest::newRow("not across two shortcuts") << "odtотчет" << QVector<int>{};
        QTest::newRow("longer than any text") << "подписанподписанподписан" << QVector<int>{};
        QTest::newRow("a sign") << "№12" << QVector<int>{1};
        QTest::newRow("a repeated word") << "ods ods" << QVector<int>{2, 3};
        QTest::newRow("blanks only") << "   " << QVector<int>{};
    }
    void match() {
        QFETCH(QString, query);
        QFETCH(QVector<int>, ids);
        const Search::TIndex index = Fixture();
        QCOMPARE(index.Match(Search::Words(query)), ids);
    }

    // A narrower query searched among the wider one's matches finds what a whole search finds.
    void narrowing_data() {
        QTest::addColumn<QString>("wider");
        QTest::addColumn<QString>("narrower");
        QTest::newRow("a letter more") << "отч"
                                       << "отче";
        QTest::newRow("a word more") << "ods"
                                     << "ods май";
        QTest::newRow("nothing left") << "о"
                                      << "оxyz";
    }
    void narrowing() {
        QFETCH(QString, wider);
        QFETCH(QString, narrower);
        const Search::TIndex index = Fixture();
        QVERIFY(Search::Narrows(Search::Words(wider), Search::Words(narrower)));
        const QVector<int> among = index.PositionsAmong(Search::Words(narrower),
                                                        index.MatchPositions(Search::Words(wider)));
        QCOMPARE(among, index.MatchPositions(Search::Words(narrower)));
    }

    // The words a query is looked for as: each once, none inside another, at most 16 of at
    // most 256 characters each.
    void query_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("cut");
        QTest::newRow("plain") << "Отчёт май" << QStringList{"отчет", "май"} << false;
        QTest::newRow("repeated") << "а б а б а" << QStringList{"а", "б"} << false;
        QTest::newRow("inside a later word") << "от отчет т" << QStringList{"отчет"} << false;
        QTest::newRow("inside an earlier word") << "отчет чет" << QStringList{"отчет"} << false;
        QStringList many, first16;
        for (char c = 'a'; c < 'a' + 20; ++c)
            many << QString(QLatin1Char(c));
        first16 = many.mid(0, 16);
        QTest::newRow("twenty words") << many.join(' ') << first16 << true;
        QTest::newRow("a later word in the first sixteen")
            << (many.join(' ') + QStringLiteral(" b")) << first16 << true;
        QTest::newRow("a long word") << QString(300, QLatin1Char('x'))
                                     << QStringList{QString(256, QLatin1Char('x'))} << true;
        // a character of two UTF-16 units is not cut in half
        QTest::newRow("a long word of surrogate pairs")
            << QString(QString(255, QLatin1Char('x')) + QStringLiteral("\U0001F600y"))
            << QStringList{QString(255, QLatin1Char('x'))} << true;
        QTest::newRow("blanks") << "  " << QStringList{} << false;
    }
    void query() {
        QFETCH(QString, query);
        QFETCH(QStringList, words);
        QFETCH(bool, cut);
        const Search::TQuery q = Search::Query(query);
        QCOMPARE(q.Words, words);
        QCOMPARE(q.Cut, cut);
    }

    // A search in slices of any size finds, slice by slice, what one search finds.
    void slices() {
        const Search::TIndex index = Fixture();
        for (const QString& query : {QStringLiteral("о"), QStringLiteral("ods"),
                                     QStringLiteral("cd"), QStringLiteral("акт")}) {
            const QStringList words = Search::Words(query);
            for (int size = 1; size <= index.Count(); ++size) {
                QVector<int> found;
                for (int first = 0; first < index.Count(); first += size)
                    found += index.MatchPositions(words, first, first + size);
                QCOMPARE(found, index.MatchPositions(words));
            }
        }
        QVERIFY(index.MatchPositions(Search::Words(QStringLiteral("о")), 3, 3).isEmpty());
    }

    void emptyIndex() {
        Search::TIndex index;
        QVERIFY(index.Match(Search::Words(QStringLiteral("а"))).isEmpty());
        index = Fixture();
        index.Clear();
        QCOMPARE(index.Count(), 0);
        QVERIFY(index.Match(Search::Words(QStringLiteral("отчет"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(SearchTest)
#include "tst_Search.moc"
