// SPDX-License-Identifier: GPL-3.0-or-later
// The import's readers parse a file as it is read: items split across the blocks read, a file
// cut short refused with nothing stored, and the bound on what a single item may hold.

#include "ExchangeFixture.h"

using namespace Exchange;

namespace {
const QByteArray CsvHeader = "kind,id,parent,name,path,notes\r\n";

// Each format holding the same small tree, with multi-byte characters, escapes and quoted line
// breaks to split.
QByteArray Sample(TFormat format) {
    switch (format) {
    case TFormat::Xbel:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE xbel>\n<xbel version=\"1.0\">"
               "<folder><bookmark href=\"file:///tmp/%D0%AF%20x\"><title>Я &amp; 😀</title>"
               "<desc>a&#13;\nb</desc></bookmark><title>Поздно</title>"
               "<folder><title>Вложенная</title><bookmark href=\"file:///b\"/></folder></folder>"
               "<bookmark href=\"https://example.org/\"/><bookmark href=\"file:///c\">"
               "<title>c</title></bookmark></xbel>";
    case TFormat::Csv:
        return "\xEF\xBB\xBF" + CsvHeader +
               "group,1,0,\"Поздно\",,\r\ngroup,2,1,Вложенная,,\r\n"
               "shortcut,,1,\"Я & 😀\",\"/tmp/Я x\",\"a\r\nb\"\r\nshortcut,,2,b,/b,\r\n"
               "shortcut,,0,x,https://example.org/,\r\nshortcut,,0,\"c\",\"/c\",\"\"";
    case TFormat::Json:
        return "\xEF\xBB\xBF{\"groups\": [{\"groups\": [{\"shortcuts\": [{\"path\": \"/b\"}], "
               "\"name\": \"Вложенная\", \"x\": [1, -2.5e3, true, null, {\"y\": false}]}], "
               "\"name\": \"\\u041f\\u043eздно\", \"shortcuts\": [{\"name\": \"Я & "
               "\\ud83d\\ude00\", \"notes\": \"a\\r\\nb\", \"path\": \"/tmp/Я x\"}]}], "
               "\"shortcuts\": [{\"path\": \"https://example.org/\"}, {\"name\": \"c\", "
               "\"path\": \"/c\", \"notes\": \"\"}], \"version\": 1}\n";
    case TFormat::GtkBookmarks:
        return "file:///tmp/%D0%AF%20x Я & 😀\r\nsftp://h/x\nfile:///b\n\nfile:///c c";
    }
    return {};
}

QStringList Expected(TFormat format) {
    if (format == TFormat::GtkBookmarks)
        return {"Я & 😀|/tmp/Я x|", "b|/b|", "c|/c|"};
    return {"[Поздно]", "  [Вложенная]", "    b|/b|", "  Я & 😀|/tmp/Я x|a\r\nb", "c|/c|"};
}

QByteArray ReadAll(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TExchangeStreamTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitAcrossBlocks_data();
    void splitAcrossBlocks();
    void cutShort_data();
    void cutShort();
    void fieldBound_data();
    void fieldBound();
    void jsonRefused_data();
    void jsonRefused();
    void exportFailsWhole_data();
    void exportFailsWhole();
};

void TExchangeStreamTest::splitAcrossBlocks_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("chunk");
    for (auto [format, name] :
         {std::pair{TFormat::Xbel, "XBEL"}, std::pair{TFormat::Csv, "CSV"},
          std::pair{TFormat::Json, "JSON"}, std::pair{TFormat::GtkBookmarks, "GTK"}})
        for (int chunk : {1, 2, 3, 5, 7, 64 * 1024})
            QTest::addRow("%s in blocks of %d", name, chunk) << int(format) << chunk;
}

// Whatever the size of the blocks read, a character, an escape, a quoted line break or a
// token cut between two of them reads as the whole file would.
void TExchangeStreamTest::splitAcrossBlocks() {
    QFETCH(int, format);
    QFETCH(int, chunk);
    TReadOptions options;
    options.Chunk = chunk;
    TTree tree;
    try {
        tree = Parse(Sample(TFormat(format)), TFormat(format), options);
    } catch (const EExchangeError& e) {
        QFAIL(qPrintable(e.Message()));
    }
    QCOMPARE(Render(tree, -1), Expected(TFormat(format)));
    QCOMPARE(tree.SkippedNonFile, 1);
    QVERIFY(tree.Refused.isEmpty());
}

void TExchangeStreamTest::cutShort_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<double>("at"); // where the file is cut, as a share of its length
    for (const char* suffix : {"xbel", "json"})
        for (double at : {0.5, 0.98})
            QTest::addRow("%s cut at %.0f%%", suffix, at * 100)
                << QString::fromLatin1(suffix) << at;
    QTest::newRow("csv cut inside the last quoted field") << QStringLiteral("csv") << -1.0;
}

// An export cut short is refused whole: the rows read before the cut are never stored, and no
// backup is made for nothing.
void TExchangeStreamTest::cutShort() {
    QFETCH(QString, suffix);
    QFETCH(double, at);
    TTestCatalogue from(false);
    const int group = from.AddGroup(0, QStringLiteral("Папка"));
    for (int i = 0; i < 60; ++i)
        from.AddDoc(i % 2 ? group : -1, QStringLiteral("ярлык %1").arg(i),
                    QStringLiteral("/tmp/файл %1").arg(i), QStringLiteral("заметка %1").arg(i));
    const QString file = from.Path() + QStringLiteral("/cut.") + suffix;
    const TToolRun out = RunTool({QStringLiteral("export"), from.Path(), file});
    QVERIFY2(out.Code == 0, qPrintable(out.Err));
    QByteArray data = ReadAll(file);
    // a CSV cut between two lines is a shorter CSV file: it is cut inside a quoted field
    const qsizetype cut = at < 0 ? data.lastIndexOf("\"/tmp/") + 4 : qsizetype(data.size() * at);
    data.truncate(cut);
    QVERIFY(WriteBytes(file, data));

    TTestCatalogue to(false);
    to.AddGroup(0, QStringLiteral("Было"));
    const QStringList before = TableRows(to.DbDir());
    const QByteArray groupHash = FileHash(to.DbDir() + QStringLiteral("/Group.db"));
    const QByteArray docsHash = FileHash(to.DbDir() + QStringLiteral("/Docs.db"));
    const TToolRun in = RunTool({QStringLiteral("import"), to.Path(), file});
    QCOMPARE(in.Code, 1);
    QCOMPARE(in.Out, QString());
    QVERIFY2(in.Err.startsWith(QStringLiteral("ferlax-db: not ")), qPrintable(in.Err));
    QCOMPARE(TableRows(to.DbDir()), before);
    QCOMPARE(FileHash(to.DbDir() + QStringLiteral("/Group.db")), groupHash);
    QCOMPARE(FileHash(to.DbDir() + QStringLiteral("/Docs.db")), docsHash);
    QVERIFY(!QFileInfo::exists(to.DbDir() + QStringLiteral("/backup")));
}

void TExchangeStreamTest::fieldBound_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("fits"); // a file whose longest item is at the bound
    QTest::addColumn<QByteArray>("over"); // the same with one item past it
    QTest::addColumn<QString>("says");
    const QByteArray at(64, 'a'), past(200, 'a');
    QTest::newRow("XBEL title") << int(TFormat::Xbel)
                                << "<xbel><folder><title>" + at + "</title></folder></xbel>"
                                << "<xbel><folder><title>" + past + "</title></folder></xbel>"
                                << "a text or tag longer than 100 bytes";
    QTest::newRow("XBEL attribute")
        << int(TFormat::Xbel) << "<xbel><bookmark href=\"file:///" + at + "\"/></xbel>"
        << "<xbel><bookmark href=\"file:///" + past + "\"/></xbel>"
        << "a text or tag longer than 100 bytes";
    QTest::newRow("CSV record") << int(TFormat::Csv) << CsvHeader + "shortcut,,0,n,/" + at + ",\r\n"
                                << CsvHeader + "shortcut,,0,n,\"/" + past + "\",\r\n"
                                << "line 2: a record longer than 100 bytes";
    QTest::newRow("JSON string") << int(TFormat::Json)
                                 << "{\"shortcuts\": [{\"path\": \"/" + at + "\"}]}"
                                 << "{\"shortcuts\": [{\"path\": \"/" + past + "\"}]}"
                                 << "a string longer than 100 bytes";
    QTest::newRow("GTK line") << int(TFormat::GtkBookmarks) << "file:///" + at + "\n"
                              << "file:///" + past + "\n"
                              << "line 1 is longer than 100 bytes";
}

// No single item may take more than the bound, whatever the file's size: one past it refuses
// the file with a message naming the bound.
void TExchangeStreamTest::fieldBound() {
    QFETCH(int, format);
    QFETCH(QByteArray, fits);
    QFETCH(QByteArray, over);
    QFETCH(QString, says);
    TReadOptions options;
    options.MaxField = 100;
    options.Chunk = 1; // the XML reader reads ahead no more than a block
    QCOMPARE(Parse(fits, TFormat(format), options).Shortcuts.size() +
                 Parse(fits, TFormat(format), options).Groups.size(),
             1);
    try {
        Parse(over, TFormat(format), options);
        QFAIL("an item past the bound was read");
    } catch (const EExchangeError& e) {
        QVERIFY2(e.Message().contains(says), qPrintable(e.Message()));
    }
}

void TExchangeStreamTest::jsonRefused_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("says");
    QTest::newRow("a syntax fault after a fault of shape")
        << QByteArray("{\"groups\": [5], \"x\": }") << "not valid JSON";
    QTest::newRow("text after the document")
        << QByteArray("{\"groups\": []} x") << "not valid JSON: text after the document";
    QTest::newRow("a key given twice")
        << QByteArray("{\"shortcuts\": [], \"shortcuts\": [{\"path\": \"/a\"}]}")
        << "not a catalogue in JSON: $.shortcuts is given twice";
    QTest::newRow("a group's name given after what it holds, then missing in the next")
        << QByteArray("{\"groups\": [{\"groups\": [], \"name\": \"a\"}, {\"shortcuts\": []}]}")
        << "not a catalogue in JSON: $.groups[1].name is not a string";
    QTest::newRow("a shortcut of a nested group without a path")
        << QByteArray("{\"groups\": [{\"name\": \"a\", \"groups\": [{\"name\": \"b\", "
                      "\"shortcuts\": [{\"name\": \"n\"}]}]}]}")
        << "not a catalogue in JSON: $.groups[0].groups[0].shortcuts[0].path is not a string";
}

// The JSON reader checks the whole file before the shape of the catalogue in it: a fault of
// JSON itself is told first wherever it lies, then the first fault of shape, named by place.
void TExchangeStreamTest::jsonRefused() {
    QFETCH(QByteArray, body);
    QFETCH(QString, says);
    try {
        Parse(body, TFormat::Json);
        QFAIL("the file was read");
    } catch (const EExchangeError& e) {
        QVERIFY2(e.Message().startsWith(says), qPrintable(e.Message()));
    }
}

void TExchangeStreamTest::exportFailsWhole_data() {
    QTest::addColumn<QString>("suffix");
    for (const char* suffix : {"xbel", "csv", "json"})
        QTest::newRow(suffix) << QString::fromLatin1(suffix);
}

// An export that cannot be written whole (here: past the file size the system allows) fails
// with the system's reason and leaves the file it would have replaced as it was.
void TExchangeStreamTest::exportFailsWhole() {
    QFETCH(QString, suffix);
    TTestCatalogue cat(false);
    for (int i = 0; i < 100; ++i)
        cat.AddDoc(-1, QStringLiteral("ярлык %1").arg(i), QStringLiteral("/tmp/файл %1").arg(i));
    const QString file = cat.Path() + QStringLiteral("/out.") + suffix;
    QVERIFY(WriteBytes(file, "old"));
    QProcess p;
    // at most 4 KB a file; the signal that would end the tool at the bound is ignored, so its
    // write fails instead
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\""),
             qEnvironmentVariable("FERLAX_BIN_DIR") + QStringLiteral("/ferlax-db"),
             QStringLiteral("export"), cat.Path(), file});
    QVERIFY(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(err, QStringLiteral("ferlax-db: %1: File too large\n").arg(file));
    QCOMPARE(ReadAll(file), QByteArray("old"));
    QCOMPARE(QDir(cat.Path()).entryList({QStringLiteral("out.*")}, QDir::Files),
             QStringList{QStringLiteral("out.") + suffix});
}

QTEST_GUILESS_MAIN(TExchangeStreamTest)
#include "tst_ExchangeStream.moc"
