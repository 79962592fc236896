// SPDX-License-Identifier: GPL-3.0-or-later
// Export and import: round trips of a catalogue through every format, bookmark files of GTK
// and KDE, hostile and malformed input through the real ferlax-db, names at the field's width,
// and the import's single transaction.

#include "ExchangeFixture.h"
#include "catalog/exchange/Exchange.h"
#include "catalog/store/DatabaseError.h"
#include <QDir>
#include <QRegularExpression>
#include <QUrl>

using namespace Exchange;

// Moves catalogues out to files and back and checks what the tables hold afterwards. Some slots
// run the tool through RunTool and judge its exit code, its output and the resulting tables;
// others call Parse, Import or ImportFile directly, where a result or an exception has to be seen.
// Trees are compared as the lines Render gives: a group as its name in brackets, a shortcut as
// name|path|notes, two spaces deeper for each level, so row ids play no part. QTest runs a slot
// ending in _data before its namesake, which fetches the columns by name. Slots share no members,
// and each that needs tables builds its own catalogue.
class TExchangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void csvReader_data();
    void csvReader();
    void gtkBookmarks();
    void gtkBookmarksExport();
    void kdePlaces();
    void hostileInput_data();
    void hostileInput();
    void namesCutPathsKept();
    void intoNamedGroup();
    void oneTransaction();
    void rowsHandedBackForUndo();
};

// The file name is the only column because it decides two things: no format is passed to the tool,
// so the ending selects it, and the part before the dot is the name of the group that import
// creates, which roundTrip looks up as "Каталог".
void TExchangeTest::roundTrip_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("XBEL") << QStringLiteral("Каталог.xbel");
    QTest::newRow("CSV") << QStringLiteral("Каталог.csv");
    QTest::newRow("JSON") << QStringLiteral("Каталог.json");
}

// Builds one catalogue out of awkward cases, exports it, imports the file into a second catalogue
// that already has a group, and compares the two trees as rendered lines. The group already there
// takes the first id, so the imported rows cannot keep their old ids, and a parent link copied
// without being mapped would show up as a wrong tree.
void TExchangeTest::roundTrip() {
    QFETCH(QString, file);
    TTestCatalogue from(false);
    const int work = from.AddGroup(0, QStringLiteral("Работа"));
    const int reports = from.AddGroup(work, QStringLiteral("Отчёты, \"квартал\""));
    const int twin = from.AddGroup(0, QStringLiteral("Работа"));  // same name, another node
    from.AddGroup(reports + 3, QStringLiteral("Родитель позже")); // under a later row: "deep"
    // The ids count up from 1 here: the groups before this one hold 1 to 4, so this one gets 5,
    // which is the reports + 3 used as a parent one line up. Adding a group in between shifts the
    // ids and breaks that link.
    const int deep = from.AddGroup(reports, QStringLiteral("Глубже <&>"));
    from.AddGroup(0, QString());
    // The notes mix CRLF, a bare LF, a comma and quotes. They must come back exactly, so a format
    // that normalises line breaks has to carry the CR in some escaped form.
    from.AddDoc(reports, QStringLiteral("Отчёт; №1"),
                QStringLiteral("/home/u/Документы/отчёт 2024.odt"),
                QStringLiteral("строка 1\r\nстрока 2, \"кавычки\"\nстрока 3"));
    // The percent sign, hash, question mark and ampersand are plain characters of the file name
    // here. If a path were written into a URI without encoding, "%20" would come back as a space
    // and everything from "#" on would be lost.
    from.AddDoc(-1, QStringLiteral("В корне"), QStringLiteral("/tmp/a%20b#c?d&e.txt"));
    // No group has the id 99. The shortcut still counts among the 6 exported, so a shortcut whose
    // group is missing must not be dropped on the way out.
    from.AddDoc(99, QStringLiteral("Сирота"), QStringLiteral("/tmp/x"), QStringLiteral("n"));
    from.AddDoc(deep, QStringLiteral("Эмодзи 😀"), QStringLiteral("/tmp/😀 file"),
                QStringLiteral("<b>&amp;</b>\ttab"));
    from.AddDoc(twin, QString(), QStringLiteral("/tmp/empty name"));
    from.AddDoc(work, QStringLiteral("Папка"), QStringLiteral("/home/u/Папка/"));
    const TTree original = ReadCatalogue(from.DbDir());
    // Guards the source before the export: the groups are the 6 added above, including the one
    // whose parent has a later row and the one with no name.
    QCOMPARE(original.Groups.size(), 6);

    const QString path = from.Path() + QLatin1Char('/') + file;
    const TToolRun exported = RunTool({QStringLiteral("export"), from.Path(), path});
    QVERIFY2(exported.Code == 0, qPrintable(exported.Err));
    QCOMPARE(exported.Out, QStringLiteral("exported 6 shortcuts in 6 groups to %1\n").arg(path));

    TTestCatalogue to(false);
    to.AddGroup(0, QStringLiteral("Было"));
    const TToolRun imported = RunTool({QStringLiteral("import"), to.DbDir(), path});
    QVERIFY2(imported.Code == 0, qPrintable(imported.Err));
    // The 7 groups are the 6 from the file and the one created to hold them, named after the file.
    // "Было" was there before and is not counted.
    QCOMPARE(imported.Out,
             QStringLiteral("imported 6 shortcuts in 7 groups, skipped 0 non-file bookmarks\n"));
    QCOMPARE(imported.Err, QString());
    const TTree back = ReadCatalogue(to.DbDir());
    // The index must be checked before it is used on Groups. Rendering from this group instead of
    // from -1 leaves out its own line and starts its children without indent, which makes the
    // result comparable with the whole original tree.
    const int group = GroupIndex(back, QStringLiteral("Каталог"));
    QVERIFY(group >= 0);
    QCOMPARE(back.Groups[group].Parent, -1);
    // The group without a name comes back with the name import gives such a group.
    QStringList expected = Render(original, -1);
    // The pattern takes only a line that is nothing but indent and empty brackets. The shortcut
    // with an empty name renders as "|/tmp/empty name|" and is left alone: an empty shortcut name
    // must come back empty.
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^( *)\\[\\]$")),
                              QStringLiteral("\\1[%1]").arg(UnnamedGroup));
    // Count compares whole lines, and the nameless group sits at the top level without indent, so
    // exactly one line must match. Zero would mean the replacement above found nothing to do.
    QCOMPARE(expected.count(QStringLiteral("[%1]").arg(UnnamedGroup)), 1);
    QCOMPARE(Render(back, group), expected);
}

// Each row gives the raw bytes of a CSV file and the lines expected from Render. The columns are
// kind, id, parent, name, path and notes; a parent of 0 is the top level, and a shortcut may leave
// its id empty.
void TExchangeTest::csvReader_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("rendered");
    const QByteArray header = "kind,id,parent,name,path,notes\r\n";
    // The quoted field "a, ""b""" reads as a, "b": the outer quotes go, each doubled quote becomes
    // one, and the comma stays text. The CRLF inside the quoted notes is kept and does not end the
    // record.
    QTest::newRow("quotes, doubled quotes, commas, CRLF inside")
        << header +
               QByteArray("group,1,0,\"a, \"\"b\"\"\",,\r\nshortcut,,1,n,\"/p,q\",\"x\r\ny\"\r\n")
        << QStringList{"[a, \"b\"]", "  n|/p,q|x\r\ny"};
    // The three bytes of the byte order mark must be dropped before the header is compared, or the
    // first column would not equal "kind". In the literal, \xBF ends only because "k" is no hex
    // digit; a header starting with a letter from a to f would be taken into the escape.
    QTest::newRow("bare LF, no line break at the end, BOM")
        << QByteArray("\xEF\xBB\xBFkind,id,parent,name,path,notes\nshortcut,,0,n,/p,\nshortcut,,0,"
                      "m,/q,z")
        << QStringList{"n|/p|", "m|/q|z"};
    // A quoted empty name stays empty and is not replaced by the last part of the path. The path
    // column accepts a file URI as well as a plain path, and %D0%AF decodes to the one letter "Я".
    QTest::newRow("empty quoted fields, a file URI")
        << header + QByteArray("shortcut,,0,\"\",\"file:///tmp/%D0%AF\",\"\"\r\n")
        << QStringList{"|/tmp/Я|"};
}

// Parses from memory without a catalogue, so a failure here points at the reader and not at the
// storing of rows.
void TExchangeTest::csvReader() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, rendered);
    QCOMPARE(Render(Parse(body, TFormat::Csv), -1), rendered);
}

// In this format a line is a URI, then optionally a space and a label. Of the six lines two are
// stored, the sftp and smb ones are skipped as not files, the one with %FF is refused, and the
// blank one is not counted at all.
void TExchangeTest::gtkBookmarks() {
    TTestCatalogue cat(false);
    const QString file = cat.Path() + QStringLiteral("/bookmarks");
    QVERIFY(WriteBytes(file,
                       "file:///home/u/%D0%94%D0%BE%D0%BA%D1%83%D0%BC%D0%B5%D0%BD%D1%82%D1%8B "
                       "Мои документы\n"
                       "file:///tmp/with%20space\n"
                       "\n"
                       "sftp://server/home/u Сервер\n"
                       "smb://nas/share\n"
                       "file:///tmp/bad%FFname Плохое\n"));
    const TToolRun r = RunTool({QStringLiteral("import"), cat.Path(), file});
    // One refused bookmark does not fail the import: the code stays 0, the good lines are stored,
    // and the refusal is told in the summary and on the error output.
    QCOMPARE(r.Code, 0);
    QCOMPARE(r.Out, QStringLiteral("imported 2 shortcuts in 1 group, skipped 2 non-file "
                                   "bookmarks, refused 1 bookmark\n"));
    // The file name that is not UTF-8 is named, never stored with a replacement character.
    QVERIFY2(r.Err.contains(QStringLiteral("refused file:///tmp/bad%FFname: the file name is "
                                           "not valid UTF-8")),
             qPrintable(r.Err));
    const TTree tree = ReadCatalogue(cat.DbDir());
    // A line without a label takes its name from the last part of the decoded path:
    // "/tmp/with%20space" gives "with space".
    QCOMPARE(Render(tree, -1), (QStringList{"[bookmarks]", "  Мои документы|/home/u/Документы|",
                                            "  with space|/tmp/with space|"}));
}

// GTK bookmarks hold folders only: the shortcuts to folders are written as the sidebar reads
// them, the rest left out and counted, and the file reads back as the same folders.
void TExchangeTest::gtkBookmarksExport() {
    TTestCatalogue cat(false);
    const QString docs = cat.Path() + QStringLiteral("/Мои документы");
    const QString plain = cat.Path() + QStringLiteral("/plain");
    // The folders must really exist, since export asks the file system whether a path is a folder.
    // This is what separates them from "/a.txt", which is a file, and "/gone", which is nothing.
    QVERIFY(QDir().mkpath(docs) && QDir().mkpath(plain));
    QVERIFY(WriteBytes(cat.Path() + QStringLiteral("/a.txt"), "a"));
    const int work = cat.AddGroup(0, QStringLiteral("Работа"));
    cat.AddDoc(work, QStringLiteral("Документы"), docs);
    cat.AddDoc(0, QStringLiteral("plain"), plain + QLatin1Char('/')); // its own name: no label
    cat.AddDoc(work, QStringLiteral("Файл"), cat.Path() + QStringLiteral("/a.txt"));
    cat.AddDoc(work, QStringLiteral("Нет"), cat.Path() + QStringLiteral("/gone"));
    cat.AddDoc(0, QStringLiteral("Ещё раз\nдва"), docs); // written once
    const QString file = cat.Path() + QStringLiteral("/bookmarks");
    const TToolRun r = RunTool({QStringLiteral("export"), cat.DbDir(), file});
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    // The five shortcuts are all accounted for: 2 written, 2 that name no folder ("Файл" and
    // "Нет"), and 1 repeating a folder written before.
    QCOMPARE(r.Out, QStringLiteral("exported 2 folders to %1 as GTK bookmarks, without the groups; "
                                   "left out 2 shortcuts that name no folder (GTK bookmarks hold "
                                   "folders only); left out 1 shortcuts to a folder written "
                                   "already\n")
                        .arg(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The comparison is exact, so it also shows that the first label wins for a repeated folder,
    // that the trailing slash of the second path is gone, and that no label follows when the name
    // equals the last part of the path.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QStringLiteral("%1 Документы\n%2\n")
                 .arg(QString::fromLatin1(QUrl::fromLocalFile(docs).toEncoded()),
                      QString::fromLatin1(QUrl::fromLocalFile(plain).toEncoded())));
    TTestCatalogue back(false);
    QCOMPARE(RunTool({QStringLiteral("import"), back.DbDir(), file}).Code, 0);
    QCOMPARE(Render(ReadCatalogue(back.DbDir()), -1),
             (QStringList{"[bookmarks]", "  Документы|" + docs + "|", "  plain|" + plain + "|"}));
}

void TExchangeTest::kdePlaces() {
    TTestCatalogue cat(false);
    const QString file = cat.Path() + QStringLiteral("/user-places.xbel");
    // A bare "<!DOCTYPE xbel>" is accepted, as it declares no entities and names no outside DTD;
    // the declarations in hostileInput_data that do either are refused. A stricter check on
    // DOCTYPE would shut out this kind of file.
    QVERIFY(WriteBytes(
        file,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE xbel>\n"
        "<xbel xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\" "
        "xmlns:kdepriv=\"http://www.kde.org/kdepriv\">\n"
        " <info>\n"
        "  <metadata owner=\"http://www.kde.org\">\n"
        "   <kde_places_version>4</kde_places_version>\n"
        "  </metadata>\n"
        " </info>\n"
        " <bookmark href=\"file:///home/u\">\n"
        "  <title>Home</title>\n"
        "  <info>\n"
        "   <metadata owner=\"http://freedesktop.org\">\n"
        "    <bookmark:icon name=\"user-home\"/>\n"
        "   </metadata>\n"
        "   <metadata owner=\"http://www.kde.org\">\n"
        "    <ID>1700000000/0</ID>\n"
        "    <isSystemItem>true</isSystemItem>\n"
        "   </metadata>\n"
        "  </info>\n"
        " </bookmark>\n"
        " <bookmark href=\"remote:/\">\n"
        "  <title>Network</title>\n"
        " </bookmark>\n"
        " <separator/>\n"
        " <bookmark href=\"trash:/\">\n"
        "  <title>Trash</title>\n"
        " </bookmark>\n"
        " <bookmark href=\"file:///home/u/%D0%97%D0%B0%D0%B3%D1%80%D1%83%D0%B7%D0%BA%D0%B8\">\n"
        "  <title>Загрузки</title>\n"
        " </bookmark>\n"
        // hidden from the sidebar by the user: left out, as a shortcut cannot be hidden
        " <bookmark href=\"file:///home/u/Old\">\n"
        "  <title>Old</title>\n"
        "  <info>\n"
        "   <metadata owner=\"http://www.kde.org\">\n"
        "    <ID>1700000000/5</ID>\n"
        "    <IsHidden>true</IsHidden>\n"
        "   </metadata>\n"
        "  </info>\n"
        " </bookmark>\n"
        // IsHidden under another owner's metadata is not KDE's mark
        " <bookmark href=\"file:///home/u/Other\">\n"
        "  <info><metadata owner=\"http://example.org\"><IsHidden>true</IsHidden></metadata>"
        "</info>\n"
        " </bookmark>\n"
        "</xbel>\n"));
    const TToolRun r = RunTool({QStringLiteral("import"), cat.Path(), file});
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    // The 3 are Home, "Загрузки" and Other, the 2 skipped are remote:/ and trash:/, and the hidden
    // place has a count of its own. The separator is in no count.
    QCOMPARE(r.Out, QStringLiteral("imported 3 shortcuts in 1 group, skipped 2 non-file "
                                   "bookmarks, left out 1 hidden KDE place\n"));
    QCOMPARE(Render(ReadCatalogue(cat.DbDir()), -1),
             (QStringList{"[user-places]", "  Home|/home/u|", "  Загрузки|/home/u/Загрузки|",
                          "  Other|/home/u/Other|"}));
}

// Each row is a file name, its bytes and a piece of the one error line expected. The name matters
// as much as the bytes, since it leads to the reader under test: JSON text in a file ending in
// .csv would fail for another reason.
void TExchangeTest::hostileInput_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("says");
    const QByteArray header = "kind,id,parent,name,path,notes\r\n";
    QTest::newRow("malformed XML")
        << QString::fromUtf8("a.xbel") << QByteArray("<xbel><folder><title>a</folder>")
        << QString::fromUtf8("not a valid XBEL file: line 1");
    QTest::newRow("cut short XML") << QString::fromUtf8("a.xbel") << QByteArray("<xbel><folder>")
                                   << QString::fromUtf8("not a valid XBEL file");
    // Each entity repeats the one before ten times: a is 10 characters, b 100, c 1000, d 10000, so
    // the title would grow to 40000 from a few short lines. The expected message is about the
    // declaration, not the size of the text.
    QTest::newRow("entity expansion bomb")
        << QString::fromUtf8("a.xbel")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE xbel [\n<!ENTITY a \"aaaaaaaaaa\">\n"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n]>\n"
                      "<xbel><folder><title>&d;&d;&d;&d;</title></folder></xbel>")
        << QString::fromUtf8("document type declarations are not accepted");
    QTest::newRow("external entity")
        << QString::fromUtf8("a.xml")
        << QByteArray("<!DOCTYPE xbel [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                      "<xbel><folder><title>&x;</title></folder></xbel>")
        << QString::fromUtf8("document type declarations are not accepted");
    QTest::newRow("undeclared entity")
        << QString::fromUtf8("a.xbel")
        << QByteArray("<xbel><folder><title>&x;</title></folder></xbel>")
        << QString::fromUtf8("not a valid XBEL file");
    // With an outside DTD that is not read, XML does not count an undeclared entity as an error of
    // form, so a parser may pass over it and the title would lose text silently. Hence the
    // expected message differs from the row above, which has no DOCTYPE.
    QTest::newRow("undefined entity under an outside DTD")
        << QString::fromUtf8("a.xbel")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE xbel SYSTEM \"xbel.dtd\">\n"
                      "<xbel><folder><title>&x;</title></folder></xbel>")
        << QString::fromUtf8("document type declarations are not accepted");
    // The same case inside an attribute, where a dropped entity would turn the address into a
    // different but valid path, "/a".
    QTest::newRow("undefined entity in an attribute under a public DTD")
        << QString::fromUtf8("a.xbel")
        << QByteArray("<!DOCTYPE xbel PUBLIC \"+//IDN python.org//DTD XML Bookmark Exchange "
                      "Language 1.0//EN//XML\" \"http://www.python.org/topics/xml/dtds/"
                      "xbel-1.0.dtd\"><xbel><bookmark href=\"file:///a&x;\"/></xbel>")
        << QString::fromUtf8("document type declarations are not accepted");
    QTest::newRow("another XML document")
        << QString::fromUtf8("a.xbel") << QByteArray("<html><body/></html>")
        << QString::fromUtf8("the document is not <xbel>");
    QTest::newRow("empty XBEL") << QString::fromUtf8("a.xbel") << QByteArray()
                                << QString::fromUtf8("not a valid XBEL file");
    QTest::newRow("CSV with a wrong column count")
        << QString::fromUtf8("a.csv") << header + QByteArray("group,1,0,a,\r\n")
        << QString::fromUtf8("line 2: 5 columns instead of 6");
    // The open quote takes in the commas and the line break up to the end of the file, so this can
    // be told only once the input runs out.
    QTest::newRow("CSV with an open quote")
        << QString::fromUtf8("a.csv") << header + QByteArray("group,1,0,\"a,,\r\n")
        << QString::fromUtf8("a quoted field is not closed");
    QTest::newRow("CSV with a quote inside a field")
        << QString::fromUtf8("a.csv") << header + QByteArray("group,1,0,a\"b,,\r\n")
        << QString::fromUtf8("a quote inside an unquoted field");
    QTest::newRow("CSV of another layout")
        << QString::fromUtf8("a.csv") << QByteArray("name,path\r\na,/b\r\n")
        << QString::fromUtf8("the header must be");
    // A parent must stand on an earlier line. The CSV export therefore has to write parents before
    // their children, which roundTrip exercises with a group whose parent has a later row.
    QTest::newRow("CSV naming a later group")
        << QString::fromUtf8("a.csv") << header + QByteArray("shortcut,,7,a,/b,\r\n")
        << QString::fromUtf8("group 7 is not on an earlier line");
    QTest::newRow("CSV not UTF-8")
        << QString::fromUtf8("a.csv") << header + QByteArray("group,1,0,\xff\xfe,,\r\n")
        << QString::fromUtf8("the file is not UTF-8 text");
    QTest::newRow("JSON syntax") << QString::fromUtf8("a.json") << QByteArray("{\"groups\": [}")
                                 << QString::fromUtf8("not valid JSON");
    QTest::newRow("JSON array") << QString::fromUtf8("a.json") << QByteArray("[1, 2]")
                                << QString::fromUtf8("the document is not an object");
    QTest::newRow("JSON of another shape")
        << QString::fromUtf8("a.json") << QByteArray("{\"a\": 1}")
        << QString::fromUtf8("has no groups or shortcuts");
    QTest::newRow("JSON with a number for a name")
        << QString::fromUtf8("a.json") << QByteArray("{\"groups\": [{\"name\": 5}]}")
        << QString::fromUtf8("$.groups[0].name is not a string");
    QTest::newRow("JSON shortcuts not a list")
        << QString::fromUtf8("a.json") << QByteArray("{\"shortcuts\": {\"path\": \"/a\"}}")
        << QString::fromUtf8("$.shortcuts is not an array");
    // The first word would have to be a URI, and "just" has no scheme. Without this check, any
    // text file given under this name could pass as a list of bookmarks.
    QTest::newRow("text that is no GTK bookmark file")
        << QString::fromUtf8("bookmarks") << QByteArray("just some words\n")
        << QString::fromUtf8("line 1 does not start with a URI");
    // A file of any size is read as it is parsed; one text longer than the bound refuses it.
    QTest::newRow("a title longer than the bound")
        << QString::fromUtf8("big.xbel")
        << "<xbel><folder><title>" + QByteArray(MaxFieldSize + 1024 * 1024, 'a') +
               "</title></folder></xbel>"
        << QStringLiteral("a text or tag longer than %1 bytes").arg(MaxFieldSize);
}

// The catalogue gets a group and a shortcut first, so that a refused import has something it could
// damage. Rows and file hashes are both taken before the run: the hashes also catch a rewrite that
// leaves the rows equal.
void TExchangeTest::hostileInput() {
    QFETCH(QString, name);
    QFETCH(QByteArray, body);
    QFETCH(QString, says);
    TTestCatalogue cat(false);
    cat.AddGroup(0, QStringLiteral("Было"));
    cat.AddDoc(1, QStringLiteral("Ярлык"), QStringLiteral("/tmp/x"));
    const QString file = cat.Path() + QLatin1Char('/') + name;
    QVERIFY(WriteBytes(file, body));
    const QStringList before = TableRows(cat.DbDir());
    const QByteArray groupHash = FileHash(cat.DbDir() + QStringLiteral("/Group.db"));
    const QByteArray docsHash = FileHash(cat.DbDir() + QStringLiteral("/Docs.db"));

    const TToolRun r = RunTool({QStringLiteral("import"), cat.Path(), file});
    QCOMPARE(r.Code, 1);
    QCOMPARE(r.Out, QString());
    // Exactly one line break means exactly one line of error, even when the input itself has
    // several lines.
    QCOMPARE(r.Err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.Err.startsWith(QStringLiteral("ferlax-db: ")) && r.Err.contains(says),
             qPrintable(r.Err));
    // Nothing changed: the tables are the same bytes, and no backup was made for nothing.
    QCOMPARE(TableRows(cat.DbDir()), before);
    QCOMPARE(FileHash(cat.DbDir() + QStringLiteral("/Group.db")), groupHash);
    QCOMPARE(FileHash(cat.DbDir() + QStringLiteral("/Docs.db")), docsHash);
    // Since a successful import makes a backup first, its absence shows that the file was refused
    // before any step towards writing, not undone afterwards.
    QVERIFY(!QFileInfo::exists(cat.DbDir() + QStringLiteral("/backup")));
}

void TExchangeTest::namesCutPathsKept() {
    TTestCatalogue cat(false);
    // 29 letters and an emoji make 30 code points in 31 UTF-16 units: kept whole. 30 letters
    // and an emoji: the emoji is cut as a whole, never half of its surrogate pair.
    const QString fits = QString(29, QLatin1Char('a')) + QStringLiteral("😀");
    const QString over = QString(30, QLatin1Char('b')) + QStringLiteral("😀");
    const QString longPath = QLatin1Char('/') + QString(1000, QLatin1Char('p'));
    const QString folderOver = QString(29, QLatin1Char('c')) + QStringLiteral("ёж");
    // In the initialisers a group is its name and parent index, a shortcut its name, path, notes
    // and group index. The indexes point into tree.Groups, with -1 for the top level; they are not
    // row ids.
    TTree tree;
    tree.Groups.append({folderOver, -1});
    tree.Shortcuts.append({fits, QStringLiteral("/a"), QString(), 0});
    tree.Shortcuts.append({over, longPath, QString(), 0});
    const TImportResult result = Import(cat.DbDir(), tree, QStringLiteral("Импорт"));
    // the two names cut are told, never cut without a word
    QCOMPARE(Summary(result), QStringLiteral("imported 2 shortcuts in 2 groups, skipped 0 "
                                             "non-file bookmarks, cut 2 names to 30 characters"));
    // The two are the folder, 31 characters cut to 29 "c" and "ё", and the name of 30 "b" with an
    // emoji. The path of 1001 characters is kept whole and not counted.
    QCOMPARE(result.Cut, 2);
    QCOMPARE(Render(ReadCatalogue(cat.DbDir()), -1),
             (QStringList{"[Импорт]", "  [" + QString(29, QLatin1Char('c')) + "ё]",
                          "    " + fits + "|/a|",
                          "    " + QString(30, QLatin1Char('b')) + "|" + longPath + "|"}));

    // A path longer than its field is never cut: the import is refused whole.
    const QStringList before = TableRows(cat.DbDir());
    // The tree still holds the two shortcuts that were stored a moment ago, so the refusal must
    // stop good rows as well as the one with the path of 5001 characters.
    tree.Shortcuts.append({QStringLiteral("x"), QLatin1Char('/') + QString(5000, 'q'), {}, -1});
    QVERIFY_THROWS_EXCEPTION(EExchangeError, Import(cat.DbDir(), tree, QStringLiteral("И")));
    QCOMPARE(TableRows(cat.DbDir()), before);
}

void TExchangeTest::intoNamedGroup() {
    TTestCatalogue cat(false);
    cat.AddGroup(0, QStringLiteral("Другая"));
    const int inbox = cat.AddGroup(0, QStringLiteral("Входящие"));
    const QString file = cat.Path() + QStringLiteral("/list.json");
    QVERIFY(WriteBytes(
        file, "{\"groups\": [{\"name\": \"Папка\", \"shortcuts\": [{\"path\": \"/a\"}]}],\n"
              "                                 \"shortcuts\": [{\"name\": \"Б\", \"path\": "
              "\"/b\", \"notes\": \"н\"},\n"
              "                                               {\"name\": \"Сайт\", \"path\": "
              "\"https://example.org/\"}]}"));
    // With --group the rows go into the existing group of that name instead of a new one named
    // after the file, so "list" must not appear as a group.
    const TToolRun r = RunTool({QStringLiteral("import"), cat.DbDir(), file,
                                QStringLiteral("--group"), QStringLiteral("Входящие")});
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    QCOMPARE(r.Out,
             QStringLiteral("imported 2 shortcuts in 2 groups, skipped 1 non-file bookmark\n"));
    const TTree tree = ReadCatalogue(cat.DbDir());
    QCOMPARE(tree.Groups.size(), 3); // no new group for "Входящие"
    // The shortcut without a name key gets "a" from its path "/a". "Входящие" is among the 2
    // groups in the summary although it was there before, which is why the group total above is
    // checked separately.
    QCOMPARE(Render(tree, GroupIndex(tree, QStringLiteral("Входящие"))),
             (QStringList{"[Папка]", "  a|/a|", "Б|/b|н"}));
    // Compares with the id AddGroup returned, so a shortcut put under some other group would fail
    // here.
    QCOMPARE(cat.Docs().front().GroupID, inbox); // "Б"
    // The import was preceded by a backup of what the tables held.
    QCOMPARE(RunTool({QStringLiteral("backups"), cat.Path()})
                 .Out.count(QStringLiteral("  2 groups, 0 shortcuts\n")),
             1);
}

void TExchangeTest::oneTransaction() {
    TTestCatalogue cat(false);
    cat.AddGroup(0, QStringLiteral("Было"));
    {
        // The last row is refused by the table itself, after the groups and a shortcut were
        // written in the same transaction.
        SQLite::Database db(cat.File("Docs.db"), SQLite::OPEN_READWRITE);
        // RAISE(ABORT) undoes only the statement that fired the trigger; SQLite leaves the
        // transaction open with its earlier inserts in it. The rows of "Папка" and "первый" vanish
        // only if the import itself rolls back. The trigger is stored in the file, so it still
        // acts after this connection closes.
        db.exec("CREATE TRIGGER Refuse BEFORE INSERT ON Docs WHEN NEW.Name = 'последний' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    const QStringList before = TableRows(cat.DbDir());
    TTree tree;
    tree.Groups.append({QStringLiteral("Папка"), -1});
    tree.Shortcuts.append({QStringLiteral("первый"), QStringLiteral("/a"), QString(), 0});
    tree.Shortcuts.append({QStringLiteral("последний"), QStringLiteral("/b"), QString(), 0});
    // The refusal comes from the table and arrives as EDatabaseError, unlike the path that is too
    // long, which is reported as EExchangeError.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Import(cat.DbDir(), tree, QStringLiteral("Новая")));
    QCOMPARE(TableRows(cat.DbDir()), before);
}

// An import asked for its rows gets each one it stored, as the tables hold it, under the file
// names of the folder it was given; past the bound it gets none and says so.
void TExchangeTest::rowsHandedBackForUndo() {
    TTestCatalogue cat(false);
    const QString file = cat.Path() + QStringLiteral("/list.csv");
    QVERIFY(WriteBytes(file, "kind,id,parent,name,path,notes\r\ngroup,1,0,G,,\r\n"
                             "shortcut,,1,a,/a,n\r\nshortcut,,0,b,/b,\r\n"));
    // Written holds rows only when Journal is set, and JournalMax limits how many an import may
    // hand back.
    TImportHooks hooks;
    hooks.Journal = true;
    const TImportResult r = ImportFile(cat.DbDir(), file, QStringLiteral("list"), hooks);
    QVERIFY(!r.TooManyToJournal);
    QStringList rows;
    for (const TJournalEntry& e : r.Written) {
        // A row with no Before and a filled After is an insert, which can be undone by deleting
        // the row it describes.
        QVERIFY(!e.Before && e.After);
        QStringList values;
        for (const QVariant& v : *e.After)
            values << v.toString();
        rows << QFileInfo(e.File).fileName() + QLatin1Char(' ') + e.Table + QLatin1Char(' ') +
                    values.join(QLatin1Char(','));
        QCOMPARE(e.File, cat.DbDir() + QLatin1Char('/') + QFileInfo(e.File).fileName());
    }
    // the new group, its subgroup, then the shortcuts, as stored
    QCOMPARE(rows, (QStringList{"Group.db Group 1,0,list", "Group.db Group 2,1,G",
                                "Docs.db Docs 1,2,a,/a,n", "Docs.db Docs 2,1,b,/b,"}));
    QCOMPARE(r.TargetId, 1);
    // The import writes 4 rows against a bound of 3. Going past the bound drops the whole list,
    // since a partial one would undo only part of the import, but the rows are still stored:
    // Shortcuts is 2 and nothing is thrown.
    hooks.JournalMax = 3; // four rows
    const TImportResult big = ImportFile(cat.DbDir(), file, QStringLiteral("list"), hooks);
    QVERIFY(big.TooManyToJournal);
    QVERIFY(big.Written.isEmpty());
    QCOMPARE(big.Shortcuts, 2);
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The .moc file
// has to be included after the class, because a Q_OBJECT class declared in a source file gets its
// generated code that way.
QTEST_GUILESS_MAIN(TExchangeTest)
#include "tst_Exchange.moc"
