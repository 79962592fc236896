// SPDX-License-Identifier: GPL-3.0-or-later
// Export and import at their edges, through the real ferlax-db: catalogues another tool wrote
// (values that are no integers, parents with higher IDs, cycles), the one depth rule of both
// directions, files that are no regular files, control characters, entities, empty group
// names and CSV cells a spreadsheet would run as formulas.

#include "ExchangeFixture.h"
#include <sys/stat.h>

using namespace Exchange;

namespace {
void ExecAll(const std::string& file, const QStringList& statements) {
    for (const QString& sql : statements)
        TestRows::Exec(file, sql.toStdString());
}

// The text with each "@" made a NUL.
QByteArray Nul(const char* text) {
    return QByteArray(text).replace('@', '\0');
}

QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A chain of groups `depth` deep with one shortcut in the deepest, in one transaction.
void MakeChain(const TTestCatalogue& cat, int depth) {
    QStringList groups{QStringLiteral("BEGIN")};
    for (int i = 1; i <= depth; ++i)
        groups << QStringLiteral("INSERT INTO \"Group\"(ID, Parent, Name) VALUES(%1, %2, 'g%1')")
                      .arg(i)
                      .arg(i - 1);
    groups << QStringLiteral("COMMIT");
    TestRows::Exec(cat.File("Group.db"), groups.join(QLatin1Char(';')).toStdString());
    TestRows::Exec(
        cat.File("Docs.db"),
        QStringLiteral("INSERT INTO Docs(GroupID, Name, Path) VALUES(%1, 'deepest', '/d')")
            .arg(depth)
            .toStdString());
}

// A file of the format nesting `depth` groups, written by hand.
QByteArray NestedFile(const QString& suffix, int depth) {
    QByteArray out;
    if (suffix == QLatin1String("xbel")) {
        out = "<xbel>";
        for (int i = 0; i < depth; ++i)
            out += "<folder><title>g</title>";
        for (int i = 0; i < depth; ++i)
            out += "</folder>";
        return out + "</xbel>";
    }
    if (suffix == QLatin1String("csv")) {
        out = "kind,id,parent,name,path,notes\r\n";
        for (int i = 1; i <= depth; ++i)
            out += "group," + QByteArray::number(i) + ',' + QByteArray::number(i - 1) + ",g,,\r\n";
        return out;
    }
    out = "{\"groups\": [";
    for (int i = 0; i < depth; ++i)
        out += "{\"name\": \"g\", \"groups\": [";
    for (int i = 0; i < depth; ++i)
        out += "]}";
    return out + "]}";
}
} // namespace

class TExchangeFaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportAsShown_data();
    void exportAsShown();
    void depthRule_data();
    void depthRule();
    void importsRegularFilesOnly_data();
    void importsRegularFilesOnly();
    void controlCharacters_data();
    void controlCharacters();
    void emptyGroupNames_data();
    void emptyGroupNames();
    void formulaCells_data();
    void formulaCells();
};

void TExchangeFaultsTest::exportAsShown_data() {
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("docs");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("Parent and GroupID that are no integers")
        << QStringList{"INSERT INTO \"Group\"(ID, Parent, Name) VALUES(1, 'abc', 'A')",
                       "INSERT INTO \"Group\"(ID, Parent, Name) VALUES(2, 1, 'B')"}
        << QStringList{"INSERT INTO Docs(GroupID, Name, Path) VALUES('x', 'd1', '/d1')",
                       "INSERT INTO Docs(GroupID, Name, Path) VALUES(2, 'd2', '/d2')"}
        << QStringList{"[A]", "  [B]", "    d2|/d2|", "d1|/d1|"};
    QTest::newRow("a parent with a higher ID (group 1 moved under group 2)")
        << QStringList{"INSERT INTO \"Group\"(ID, Parent, Name) VALUES(1, 2, 'Child')",
                       "INSERT INTO \"Group\"(ID, Parent, Name) VALUES(2, 0, 'Parent')"}
        << QStringList{"INSERT INTO Docs(GroupID, Name, Path) VALUES(1, 'd', '/d')"}
        << QStringList{"[Parent]", "  [Child]", "    d|/d|"};
    QTest::newRow("a cycle, a row its own parent")
        << QStringList{"INSERT INTO \"Group\"(ID, Parent, Name) VALUES(1, 2, 'A')",
                       "INSERT INTO \"Group\"(ID, Parent, Name) VALUES(2, 1, 'B')",
                       "INSERT INTO \"Group\"(ID, Parent, Name) VALUES(3, 3, 'C')",
                       "INSERT INTO \"Group\"(ID, Parent, Name) VALUES(4, 1, 'D')"}
        << QStringList{"INSERT INTO Docs(GroupID, Name, Path) VALUES(2, 'b', '/b')"}
        << QStringList{"[A]", "  [D]", "[B]", "  b|/b|", "[C]"};
}

// Export writes the tree the window shows: the same forest rule, the same reading of values.
void TExchangeFaultsTest::exportAsShown() {
    QFETCH(QStringList, groups);
    QFETCH(QStringList, docs);
    QFETCH(QStringList, shown);
    TTestCatalogue cat(false);
    ExecAll(cat.File("Group.db"), groups);
    ExecAll(cat.File("Docs.db"), docs);
    for (const char* suffix : {"xbel", "csv", "json"}) {
        const QString file = cat.Path() + QStringLiteral("/out.") + QLatin1String(suffix);
        const TToolRun r = RunTool({QStringLiteral("export"), cat.Path(), file});
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        QCOMPARE(Render(Parse(ReadAll(file), ExportFormat(file)), -1), shown);
    }
}

void TExchangeFaultsTest::depthRule_data() {
    QTest::addColumn<QString>("suffix");
    for (const char* suffix : {"xbel", "csv", "json"})
        QTest::newRow(suffix) << QString::fromLatin1(suffix);
}

// What export writes, import reads: a chain MaxDepth deep goes both ways, one level more is
// refused by both, before anything is written.
void TExchangeFaultsTest::depthRule() {
    QFETCH(QString, suffix);
    {
        TTestCatalogue cat(false);
        MakeChain(cat, MaxDepth);
        const QString file = cat.Path() + QStringLiteral("/chain.") + suffix;
        const TToolRun out = RunTool({QStringLiteral("export"), cat.Path(), file});
        QVERIFY2(out.Code == 0, qPrintable(out.Err));
        TTestCatalogue to(false);
        const TToolRun in = RunTool({QStringLiteral("import"), to.Path(), file});
        QVERIFY2(in.Code == 0, qPrintable(in.Err));
        QCOMPARE(in.Out, QStringLiteral("imported 1 shortcut in %1 groups, skipped 0 non-file "
                                        "bookmarks\n")
                             .arg(MaxDepth + 1));
    }
    TTestCatalogue cat(false);
    MakeChain(cat, MaxDepth + 1);
    const QString file = cat.Path() + QStringLiteral("/chain.") + suffix;
    const TToolRun out = RunTool({QStringLiteral("export"), cat.Path(), file});
    QCOMPARE(out.Code, 1);
    QVERIFY2(out.Err.contains(QStringLiteral("deeper than %1 levels").arg(MaxDepth)),
             qPrintable(out.Err));
    QVERIFY(!QFileInfo::exists(file));

    QVERIFY(WriteBytes(file, NestedFile(suffix, MaxDepth + 1)));
    const QStringList before = TableRows(cat.DbDir());
    const TToolRun in = RunTool({QStringLiteral("import"), cat.Path(), file});
    QCOMPARE(in.Code, 1);
    QVERIFY2(in.Err.contains(QStringLiteral("deeper than %1 levels").arg(MaxDepth)),
             qPrintable(in.Err));
    QCOMPARE(TableRows(cat.DbDir()), before);
}

void TExchangeFaultsTest::importsRegularFilesOnly_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says"); // empty: imported
    QTest::newRow("FIFO") << "fifo"
                          << "a FIFO, not a regular file";
    QTest::newRow("link to a FIFO") << "fifo link"
                                    << "a FIFO, not a regular file";
    QTest::newRow("folder") << "folder"
                            << "is a folder";
    QTest::newRow("link to a regular file") << "file link"
                                            << "";
}

// Only regular files are read (a link to one is fine): a FIFO is refused at once, never waited on.
void TExchangeFaultsTest::importsRegularFilesOnly() {
    QFETCH(QString, kind);
    QFETCH(QString, says);
    TTestCatalogue cat(false);
    const QString target = cat.Path() + QStringLiteral("/target");
    const QString file = cat.Path() + QStringLiteral("/in.xbel");
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    if (kind == QLatin1String("fifo link"))
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    if (kind == QLatin1String("file link"))
        QVERIFY(WriteBytes(target, "<xbel><bookmark href=\"file:///a\"/></xbel>"));
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(file));
    if (kind.endsWith(QLatin1String("link")))
        QVERIFY(QFile::link(target, file));
    const QStringList before = TableRows(cat.DbDir());
    const TToolRun r = RunTool({QStringLiteral("import"), cat.Path(), file}, 30000);
    if (says.isEmpty()) {
        QVERIFY2(r.Code == 0, qPrintable(r.Err));
        QCOMPARE(Render(ReadCatalogue(cat.DbDir()), -1), (QStringList{"[in]", "  a|/a|"}));
        return;
    }
    QCOMPARE(r.Code, 1);
    QCOMPARE(r.Err, QStringLiteral("ferlax-db: %1: %2\n").arg(file, says));
    QCOMPARE(TableRows(cat.DbDir()), before);
}

void TExchangeFaultsTest::controlCharacters_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("says");       // a refused shortcut's line, or the file's refusal
    QTest::addColumn<QStringList>("stored"); // empty: the whole file is refused
    const QByteArray header = "kind,id,parent,name,path,notes\r\n";
    const QByteArray ok = "shortcut,,0,ok,/ok,\r\n";
    const QStringList kept{"[in]", "  ok|/ok|"};
    QTest::newRow("CSV path with a NUL")
        << "in.csv" << header + Nul("shortcut,,0,pdf,\"/tmp/a@b.pdf\",\r\n") + ok
        << "refused /tmp/a\\x00b.pdf: the file name holds a control character" << kept;
    QTest::newRow("CSV path with an escape")
        << "in.csv" << header + "shortcut,,0,e,/tmp/\x1b[31mred,\r\n" + ok
        << "refused /tmp/\\x1b[31mred: the file name holds a control character" << kept;
    QTest::newRow("JSON path with a NUL")
        << "in.json"
        << QByteArray("{\"shortcuts\": [{\"name\": \"pdf\", \"path\": \"/tmp/a\\u0000b.pdf\"}, "
                      "{\"name\": \"ok\", \"path\": \"/ok\"}]}")
        << "refused /tmp/a\\x00b.pdf: the file name holds a control character" << kept;
    QTest::newRow("JSON path with a line break")
        << "in.json"
        << QByteArray("{\"shortcuts\": [{\"path\": \"/tmp/a\\nb\"}, {\"name\": \"ok\", \"path\": "
                      "\"/ok\"}]}")
        << "refused /tmp/a\\x0ab: the file name holds a control character" << kept;
    QTest::newRow("XBEL path with an encoded control character")
        << "in.xbel"
        << QByteArray("<xbel><bookmark href=\"file:///tmp/a%01b\"><title>x</title></bookmark>"
                      "<bookmark href=\"file:///ok\"><title>ok</title></bookmark></xbel>")
        << "refused file:///tmp/a%01b: the file name holds a control character" << kept;
    QTest::newRow("GTK path with an encoded escape")
        << "bookmarks" << QByteArray("file:///tmp/a%1Bb x\nfile:///ok ok\n")
        << "refused file:///tmp/a%1Bb: the file name holds a control character"
        << QStringList{"[bookmarks]", "  ok|/ok|"};
    QTest::newRow("CSV name with a NUL")
        << "in.csv" << header + Nul("group,1,0,\"a@b\",,\r\n") + ok
        << "not a valid CSV file: line 2: the name holds a control character (\\x00)"
        << QStringList();
    QTest::newRow("JSON group name with a bell")
        << "in.json" << QByteArray("{\"groups\": [{\"name\": \"a\\u0007\"}]}")
        << "not a catalogue in JSON: $.groups[0].name holds a control character (\\x07)"
        << QStringList();
    QTest::newRow("JSON notes with a NUL")
        << "in.json"
        << QByteArray("{\"shortcuts\": [{\"path\": \"/a\", \"notes\": \"x\\u0000y\"}]}")
        << "not a catalogue in JSON: $.shortcuts[0].notes holds a control character (\\x00)"
        << QStringList();
}

// A path holding a control character is refused as the URI readers refuse one; a name or notes
// holding one that XML cannot hold refuses the file, as an XBEL file holding one is refused.
void TExchangeFaultsTest::controlCharacters() {
    QFETCH(QString, name);
    QFETCH(QByteArray, body);
    QFETCH(QString, says);
    QFETCH(QStringList, stored);
    TTestCatalogue cat(false);
    const QString file = cat.Path() + QLatin1Char('/') + name;
    QVERIFY(WriteBytes(file, body));
    const QStringList before = TableRows(cat.DbDir());
    const TToolRun r = RunTool({QStringLiteral("import"), cat.Path(), file});
    // Messages show control characters, never send them to the terminal.
    for (char16_t c = 0; c < 0x20; ++c)
        if (c != u'\n')
            QVERIFY2(!r.Err.contains(QChar(c)), qPrintable(r.Err));
    QVERIFY2(r.Err.contains(says), qPrintable(r.Err));
    if (stored.isEmpty()) {
        QCOMPARE(r.Code, 1);
        QCOMPARE(TableRows(cat.DbDir()), before);
        return;
    }
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    QVERIFY2(r.Out.endsWith(QStringLiteral(", refused 1 bookmark\n")), qPrintable(r.Out));
    QCOMPARE(Render(ReadCatalogue(cat.DbDir()), -1), stored);
}

void TExchangeFaultsTest::emptyGroupNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("stored");
    const QStringList unnamed{"[in]", "  [Без имени]", "    a|/a|"};
    QTest::newRow("XBEL folder without a title")
        << "in.xbel" << QByteArray("<xbel><folder><bookmark href=\"file:///a\"/></folder></xbel>")
        << unnamed;
    QTest::newRow("XBEL folder with blanks for a title")
        << "in.xbel"
        << QByteArray("<xbel><folder><title> \t </title><bookmark href=\"file:///a\"/>"
                      "</folder></xbel>")
        << unnamed;
    QTest::newRow("JSON group with an empty name")
        << "in.json"
        << QByteArray("{\"groups\": [{\"name\": \"\", \"shortcuts\": [{\"path\": \"/a\"}]}]}")
        << unnamed;
    QTest::newRow("CSV group with an empty name")
        << "in.csv"
        << QByteArray("kind,id,parent,name,path,notes\r\ngroup,1,0,,,\r\n"
                      "shortcut,,1,a,/a,\r\n")
        << unnamed;
    QTest::newRow("a name kept as it is")
        << "in.json"
        << QByteArray("{\"groups\": [{\"name\": \" x \", \"shortcuts\": [{\"path\": \"/a\"}]}]}")
        << QStringList{"[in]", "  [ x ]", "    a|/a|"};
}

// A group whose name is empty (or blank) gets a name the tree shows.
void TExchangeFaultsTest::emptyGroupNames() {
    QFETCH(QString, name);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, stored);
    TTestCatalogue cat(false);
    const QString file = cat.Path() + QLatin1Char('/') + name;
    QVERIFY(WriteBytes(file, body));
    const TToolRun r = RunTool({QStringLiteral("import"), cat.Path(), file});
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    QCOMPARE(Render(ReadCatalogue(cat.DbDir()), -1), stored);
}

void TExchangeFaultsTest::formulaCells_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written"); // the cell's text in the file
    QTest::newRow("=") << "=HYPERLINK(\"http://x\",\"y\")"
                       << "'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")";
    QTest::newRow("+") << "+7 495 000"
                       << "'+7 495 000";
    QTest::newRow("-") << "-= Архив =-"
                       << "'-= Архив =-";
    QTest::newRow("@") << "@SUM(1)"
                       << "'@SUM(1)";
    QTest::newRow("tab") << "\t=1"
                         << "'\t=1";
    QTest::newRow("carriage return") << "\r=1"
                                     << "'\r=1";
    QTest::newRow("an apostrophe before =") << "'=1"
                                            << "''=1";
    QTest::newRow("two apostrophes before +") << "''+1"
                                              << "'''+1";
    QTest::newRow("an apostrophe before text") << "'quoted'"
                                               << "'quoted'";
    QTest::newRow("= later in the cell") << "a=b"
                                         << "a=b";
}

// CSV cells a spreadsheet would take for a formula are written after an apostrophe, which
// import takes away again: the round trip is exact.
void TExchangeFaultsTest::formulaCells() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    TTestCatalogue cat(false);
    const int group = cat.AddGroup(0, text);
    cat.AddDoc(group, text, QStringLiteral("/p"), text);
    // a path holding a control character is never imported
    const bool pathToo = !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\r'));
    if (pathToo)
        cat.AddDoc(group, QStringLiteral("path"), text);
    const QString file = cat.Path() + QStringLiteral("/out.csv");
    const TToolRun out = RunTool({QStringLiteral("export"), cat.Path(), file});
    QVERIFY2(out.Code == 0, qPrintable(out.Err));
    const QString csv = QString::fromUtf8(ReadAll(file));
    const QString cell = QLatin1Char('"') + written + QLatin1Char('"');
    QCOMPARE(csv.count(cell), pathToo ? 4 : 3); // the group's name, a name, notes, a path
    TTestCatalogue to(false);
    const TToolRun in = RunTool({QStringLiteral("import"), to.Path(), file});
    QVERIFY2(in.Code == 0, qPrintable(in.Err));
    const TTree back = ReadCatalogue(to.DbDir());
    QCOMPARE(Render(back, GroupIndex(back, QStringLiteral("out"))),
             Render(ReadCatalogue(cat.DbDir()), -1));
}

QTEST_GUILESS_MAIN(TExchangeFaultsTest)
#include "tst_ExchangeFaults.moc"
