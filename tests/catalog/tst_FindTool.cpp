// SPDX-License-Identifier: GPL-3.0-or-later
// ferlax-db find and list, run as the real binary over a catalogue of real SQLite files: the
// window's matching, its group tree, the three formats and the exit statuses.

#include "catalog/store/Catalog.h"
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>

// Each row of output_data holds a command line, an exit code and the expected lines of standard
// output; output() puts the temporary folder in place of DIR, runs the tool through Tool() and
// compares. The two tables are filled once, in initTestCase, and the rows share them, so a
// shortcut added there also changes the list of all shortcuts the rows compare with. badUsage does
// the same for commands that must fail, where standard output stays empty and one line of error is
// due.
class FindToolTest : public QObject {
    Q_OBJECT
private:
    // Code is -1 when the tool crashed, did not start or ran out of time. No row expects -1, so
    // such a run fails its comparison.
    struct TRun {
        int Code;
        QStringList Lines;
        QString Err;
    };
    // The binary is found through FERLAX_BIN_DIR, which must be set before the test is run.
    static TRun Tool(const QStringList& args) {
        QProcess p;
        p.start(qEnvironmentVariable("FERLAX_BIN_DIR") + "/ferlax-db", args);
        // Also false when the process could not be started, not only after the two minutes.
        if (!p.waitForFinished(120000))
            return {-1, {}, "did not finish"};
        QString out = QString::fromUtf8(p.readAllStandardOutput());
        QStringList lines = out.split('\n');
        // Output ending in a newline splits into one empty piece too many, and empty output into a
        // single empty piece. Dropping just one turns "a\n" into {"a"} and no output into an empty
        // list, while a stray blank line at the end would still be seen.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        // The exit code means something only after a normal exit, so a crash is told apart here.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, lines,
                QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir FDir;
    QString FTables; // FDir/DB: the tool is given the working folder

private Q_SLOTS:
    // Groups: Работа > Письма, Дом, and Петля and Круг, each the other's parent (a cycle: both at
    // the top, as the window shows them).
    void initTestCase() {
        FTables = FDir.path() + "/DB";
        QVERIFY(QDir().mkpath(FTables));
        Catalog::CreateTables(FTables);
        // Opened without the create flag, so CreateTables has to come first.
        SQLite::Database groups((FTables + "/Group.db").toStdString(), SQLite::OPEN_READWRITE);
        // Parent 0 is the top level. Groups 4 and 5 name each other, so neither can be reached
        // from 0.
        groups.exec("INSERT INTO \"Group\"(ID, Parent, Name) VALUES (1, 0, 'Работа'), "
                    "(2, 1, 'Письма'), (3, 0, 'Дом'), (4, 5, 'Петля'), (5, 4, 'Круг')");
        SQLite::Database docs((FTables + "/Docs.db").toStdString(), SQLite::OPEN_READWRITE);
        // Shortcut 4 lies in group 99, which does not exist, and holds its match for "счет" in the
        // notes alone. Shortcut 3 holds a tab and a newline for the escaping rows, and the path of
        // shortcut 6 has 300 letters q for the rows on long words.
        docs.exec("INSERT INTO Docs(ID, GroupID, Name, Path, Notes) VALUES "
                  "(1, 2, 'Счёт за ёлку', '/d/bank.odt', 'банк'), "
                  "(2, 1, 'План работ', '/d/plan.txt', 'годовой'), "
                  "(3, 3, 'Рецепт' || char(9) || 'пирога', '/d/a\\b' || char(10) || 'c.txt', ''), "
                  "(4, 99, 'Сирота', '/d/orphan', 'СЧЕТ'), "
                  "(5, 4, 'В петле', '/d/loop', ''), "
                  "(6, 3, 'Длинный', '/d/' || printf('%.300c', 'q'), "
                  "'w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 w13 w14 w15 w16'), "
                  // an ID another tool stored that is no 32-bit integer
                  "(5000000000, 3, 'Большой', '/d/big', '')");
    }

    void output_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("lines");
        const QString doc1 = "1\tРабота / Письма\tСчёт за ёлку\t/d/bank.odt";
        const QString doc4 = "4\tВсе документы\tСирота\t/d/orphan";
        const QString doc6 = "6\tДом\tДлинный\t/d/" + QString(300, 'q');
        // In the plain format control characters show as \x09 and \x0a while a backslash stays
        // single, and an ID outside 32 bits shows as a question mark.
        const QStringList all{doc1,
                              "2\tРабота\tПлан работ\t/d/plan.txt",
                              "3\tДом\tРецепт\\x09пирога\t/d/a\\b\\x0ac.txt",
                              doc4,
                              "5\tПетля\tВ петле\t/d/loop",
                              doc6,
                              "?\tДом\tБольшой\t/d/big"};
        // Every word has to match: shortcut 4 has "СЧЕТ" in its notes but nothing for "ЕЛКУ", so
        // it is left out.
        QTest::newRow("words in any order, case and ё/е ignored")
            << QStringList{"find", "DIR", "ЕЛКУ", "счет"} << 0 << QStringList{doc1};
        QTest::newRow("name and notes, in the window's order")
            << QStringList{"find", "DIR", "Счет"} << 0 << QStringList{doc1, doc4};
        QTest::newRow("a word of the path") << QStringList{"find", "DIR", "plan.TXT"} << 0
                                            << QStringList{"2\tРабота\tПлан работ\t/d/plan.txt"};
        // The argument is split at the space, and its words may match in different fields:
        // "годовой" is in the notes, "работ" in the name.
        QTest::newRow("one argument of several words")
            << QStringList{"find", "DIR", "годовой работ"} << 0
            << QStringList{"2\tРабота\tПлан работ\t/d/plan.txt"};
        QTest::newRow("a group on a cycle is at the top")
            << QStringList{"find", "DIR", "петле"} << 0
            << QStringList{"5\tПетля\tВ петле\t/d/loop"};
        // The backslash is doubled as well, so an escaped tab cannot be confused with a backslash
        // and a t in the path itself.
        QTest::newRow("tsv escapes backslash, tab and newline")
            << QStringList{"find", "DIR", "--format", "tsv", "пирога"} << 0
            << QStringList{"3\tДом\tРецепт\\tпирога\t/d/a\\\\b\\nc.txt"};
        QTest::newRow("json: the group as names, none for no group")
            << QStringList{"find", "--format", "json", "DIR", "сирота"} << 0
            << QStringList{R"([{"group":[],"id":4,"name":"Сирота","path":"/d/orphan"}])"};
        // The brackets share lines with the first and last shortcut, so the output still splits
        // into one line for each shortcut.
        QTest::newRow("json: an array, a shortcut a line")
            << QStringList{"find", "DIR", "счет", "--format", "json"} << 0
            << QStringList{
                   R"([{"group":["Работа","Письма"],"id":1,"name":"Счёт за ёлку","path":"/d/bank.odt"},)",
                   R"({"group":[],"id":4,"name":"Сирота","path":"/d/orphan"}])"};
        QTest::newRow("json keeps control characters")
            << QStringList{"find", "DIR", "пирога", "--format", "json"} << 0
            << QStringList{
                   R"([{"group":["Дом"],"id":3,"name":"Рецепт\tпирога","path":"/d/a\\b\nc.txt"}])"};
        QTest::newRow("json: an ID that is no 32-bit integer")
            << QStringList{"find", "DIR", "большой", "--format", "json"} << 0
            << QStringList{R"([{"group":["Дом"],"id":null,"name":"Большой","path":"/d/big"}])"};
        QTest::newRow("nothing matches")
            << QStringList{"find", "DIR", "банк", "нет"} << 1 << QStringList{};
        // With no match JSON still prints a valid empty array, though the exit status is 1 as in
        // the other formats.
        QTest::newRow("nothing matches, json")
            << QStringList{"find", "DIR", "--format", "json", "нет"} << 1 << QStringList{"[]"};
        // Status 1 shows that "--format" was searched for as a word; taken as an option without
        // its name it would give 2.
        QTest::newRow("-- ends the options")
            << QStringList{"find", "DIR", "--", "--format"} << 1 << QStringList{};
        QTest::newRow("no words: every shortcut") << QStringList{"find", "DIR"} << 0 << all;
        QTest::newRow("list") << QStringList{"list", "DIR"} << 0 << all;
        QTest::newRow("list, plain named")
            << QStringList{"list", "--format", "plain", "DIR"} << 0 << all;
        // only the first 16 words are looked for: the 17th, held by no shortcut, is left out
        QStringList sixteen{"find", "DIR"};
        // Two digits are needed to match the notes of shortcut 6, which run from w01 to w16.
        for (int i = 1; i <= 17; ++i)
            sixteen << QString("w%1").arg(i, 2, 10, QChar('0'));
        QTest::newRow("the first 16 words") << sixteen << 0 << QStringList{doc6};
        // a word is looked for by its first 256 characters
        QTest::newRow("a word cut to 256 characters")
            << QStringList{"find", "DIR", QString(256, 'q') + "z"} << 0 << QStringList{doc6};
        // The path's 300 letters would match this word cut or not; what the row adds is the notice
        // that output() expects for an argument over 256 characters.
        QTest::newRow("257 characters held")
            << QStringList{"find", "DIR", QString(257, 'q')} << 0 << QStringList{doc6};
    }
    void output() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, lines);
        // Replaces DIR inside any argument, so no search word in the rows may contain it.
        args.replaceInStrings(QStringLiteral("DIR"), FDir.path());
        const TRun r = Tool(args);
        QCOMPARE(r.Lines, lines);
        QCOMPARE(r.Code, code);
        // a shortened query is said on stderr, and nothing else is
        const bool cut = std::any_of(args.cbegin(), args.cend(),
                                     [](const QString& a) { return a.size() > 256; }) ||
                         args.contains("w17");
        QCOMPARE(r.Err.contains("the query is shortened"), cut);
        if (!cut)
            QCOMPARE(r.Err, QString());
    }

    // Status 2 stands for a wrong command line, 1 for a correct one whose catalogue cannot be
    // read.
    void badUsage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("find without folder") << QStringList{"find"} << 2;
        QTest::newRow("list without folder") << QStringList{"list"} << 2;
        QTest::newRow("list with words") << QStringList{"list", "DIR", "счет"} << 2;
        QTest::newRow("unknown format") << QStringList{"find", "DIR", "--format", "xml"} << 2;
        QTest::newRow("format without name") << QStringList{"list", "DIR", "--format"} << 2;
        // Both names are valid alone; the repeated option is what is refused, rather than the last
        // one winning.
        QTest::newRow("two formats")
            << QStringList{"list", "DIR", "--format", "tsv", "--format", "json"} << 2;
        QTest::newRow("unknown option") << QStringList{"find", "DIR", "--all"} << 2;
        QTest::newRow("no such folder") << QStringList{"find", "/nonexistent/ferlax", "a"} << 1;
        QTest::newRow("a folder without tables") << QStringList{"list", "EMPTY"} << 1;
    }
    void badUsage() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        // A new folder for each row, existing but without tables, and removed when the row ends.
        QTemporaryDir empty;
        args.replaceInStrings(QStringLiteral("EMPTY"), empty.path());
        args.replaceInStrings(QStringLiteral("DIR"), FDir.path());
        const TRun r = Tool(args);
        QCOMPARE(r.Code, code);
        QCOMPARE(r.Lines, QStringList{});
        QCOMPARE(r.Err.count('\n'), 1); // one clear line
        QVERIFY2(r.Err.startsWith("ferlax-db: "), qPrintable(r.Err));
    }
};

QTEST_GUILESS_MAIN(FindToolTest)
#include "tst_FindTool.moc"
