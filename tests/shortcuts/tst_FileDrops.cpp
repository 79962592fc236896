// SPDX-License-Identifier: GPL-3.0-or-later
// Files and folders dropped from the file manager, sent as real drag and drop events from
// outside the program to the tree, the list and the main window.
#include "testbed/Drops.h"
#include "support/MovesFixture.h"
#include <QDir>
#include <QFile>
#include <QLabel>

// Sends drag and drop events to the tree, the list, the window and a label in it, and checks what
// reaches the catalogue. Data rows name a target by its number, which TargetWidget turns into the
// widget that gets the event, and SendDrop tells whether the drop was taken. Accepted drops are
// compared with the catalogue's rows from before the drop, while refused ones must leave rows,
// captions and the message log alone. The default session is reset before every run, so the tests
// don't depend on their order.
class TestFileDrops : public QObject {
    Q_OBJECT

    enum TTarget { Tree, List, Window, Panel };

    // Item views take drag and drop events on their viewport, not on their outer frame, so the
    // tree and the list hand out that inner widget.
    static QWidget* TargetWidget(TMovesWindow& f, int target) {
        switch (target) {
        case Tree:
            return f.Tree()->viewport();
        case List:
            // Asked for at the time of the drop, because the view in use depends on the view
            // style.
            return ChildOf<TShortcutListView>(f.W(), "ListView")->ActiveView()->viewport();
        case Window:
            return f.Window.get();
        default:
            return ChildOf<QLabel>(f.W(), "lblPath"); // a control that takes no drops of its own
        }
    }

    // A real file below the catalogue folder; returns its full path.
    static QString MakeFile(TMovesWindow& f, const QString& name) {
        // QFile creates no folders, so the folder part of the name has to exist before this is
        // called; drop makes it first.
        const QString path = f.Catalogue.Path() + QLatin1Char('/') + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
        // The path is returned whether or not the file could be written.
        return path;
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. The default session is
    // shared by the whole process, so without the reset one case could see what another left
    // behind.
    void init() { TSession::Default().Reset(); }

    // Every drop adds one row per file in the order of the list, to the selected group, named
    // after the file, with the whole path; the list shows them.
    void drop_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("rootSelected");
        QTest::addColumn<QStringList>("files"); // "$T" = the catalogue folder
        QTest::addColumn<QStringList>("names");
        // The files are listed as b, a, c, which is not their sorted order, so rows stored in
        // sorted order would fail.
        for (auto [target, name] : {std::pair{Tree, "tree"}, std::pair{List, "list"},
                                    std::pair{Window, "window"}, std::pair{Panel, "panel"}})
            QTest::newRow(
                qPrintable(QStringLiteral("three files on the %1").arg(QLatin1String(name))))
                << int(target) << false << QStringList{"$T/b.odt", "$T/a.pdf", "$T/c.txt"}
                << QStringList{"b.odt", "a.pdf", "c.txt"};
        QTest::newRow("a folder, root selected")
            << int(Window) << true << QStringList{"$T/Папка"} << QStringList{"Папка"};
        // The slash is ignored for the name but kept in the stored path.
        QTest::newRow("a folder given with a trailing slash")
            << int(List) << false << QStringList{"$T/Папка/"} << QStringList{"Папка"};
        // The root folder has no last part to take a name from, so the shortcut gets an empty one.
        QTest::newRow("the root folder")
            << int(Tree) << false << QStringList{"/"} << QStringList{""};
        // Below the catalogue folder this adds 200 + 1 + 64 = 265 characters, while each part
        // alone stays within the 255 bytes that Linux file systems usually allow for a name. The
        // shortcut's name is cut to its first 30 characters, so the extension is lost from it; the
        // path is stored whole.
        const QString deep = QStringLiteral("$T/") + QString(200, QLatin1Char('d')) +
                             QStringLiteral("/") + QString(60, QLatin1Char('e')) +
                             QStringLiteral(".txt");
        QTest::newRow("a path over 255 characters")
            << int(Window) << false << QStringList{deep} << QStringList{QString(30, 'e')};
        // The blank, the quotes, # and % have a meaning of their own in an address or must be
        // escaped there, so this row checks that the path survives being encoded and decoded.
        QTest::newRow("spaces, quotes and Cyrillic")
            << int(Tree) << false << QStringList{"$T/мой \"важный\" 'файл' #1 & %.txt"}
            << QStringList{"мой \"важный\" 'файл' #1 & %.txt"};
    }
    // Creates the files on disk, drops their addresses on the target, then compares the added rows
    // one by one with the names and paths of the data row.
    void drop() {
        QFETCH(int, target);
        QFETCH(bool, rootSelected);
        QFETCH(QStringList, files);
        QFETCH(QStringList, names);
        TMovesWindow f;
        // The root has the id -1, and a shortcut dropped while it is selected is stored with that
        // group id.
        const int groupId = rootSelected ? -1 : f.Home;
        f.SelectGroup(groupId);
        const QString base = f.Catalogue.Path();
        QList<QUrl> urls;
        QStringList paths;
        for (QString file : files) {
            file.replace(QStringLiteral("$T"), base);
            paths << file;
            // A trailing slash marks a folder to create, and the root exists already. Anything
            // else gets its parent folder first and is then made as a file, unless its name marks
            // it as the sample folder.
            if (file.endsWith(QLatin1Char('/')))
                QDir().mkpath(file);
            else if (file != QStringLiteral("/")) {
                QDir().mkpath(file.left(file.lastIndexOf(QLatin1Char('/'))));
                if (!file.endsWith(QStringLiteral("Папка")))
                    MakeFile(f, file.mid(base.size() + 1));
                else
                    QDir().mkpath(file);
            }
            urls << QUrl::fromLocalFile(file);
        }
        const auto before = f.Catalogue.Docs();
        // Worked out before the drop from what the list shows now. The new names are merged in by
        // sorting, because the list shows its captions sorted while the catalogue keeps the order
        // of the drop.
        QStringList listAfter = f.Captions();
        listAfter << names;
        listAfter.sort();

        QMimeData data;
        data.setUrls(urls);
        QVERIFY(SendDrop(TargetWidget(f, target), &data, QPoint(10, 10)));

        const auto rows = f.Catalogue.Docs();
        QCOMPARE(rows.size(), before.size() + size_t(files.size()));
        for (int i = 0; i < files.size(); ++i) {
            // New rows stand behind the old ones, so file i of the drop is found at the old row
            // count plus i.
            const TDocRow& row = rows[before.size() + size_t(i)];
            QCOMPARE(row.GroupID, groupId);
            QCOMPARE(row.Name, names[i]);
            QCOMPARE(row.Path, paths[i]);
            QCOMPARE(row.Notes, QString());
        }
        // Taking a drop must not move the selection, whichever widget received it.
        QCOMPARE(f.Tree()->Selected(), f.NodeById(groupId));
        QCOMPARE(f.Captions(), listAfter);
        QVERIFY(f.Platform.Messages->Log.isEmpty());
        // No editing may be left open on the catalogue once the drop is done.
        QVERIFY(!f.W().CatalogueEditing());
    }

    // A name that is not valid UTF-8 cannot be stored as the file's path: it is refused with
    // a message naming it, and the other files of the drop are still added.
    void dropNameNotUtf8() {
        TMovesWindow f;
        f.SelectGroup(f.Hobby);
        const QString good = MakeFile(f, QStringLiteral("good.txt"));
        // The address is put together as encoded bytes, because a QString could not carry the two
        // invalid bytes into setUrls.
        const QByteArray base = QUrl::fromLocalFile(f.Catalogue.Path()).toEncoded();
        QMimeData data;
        // The bytes FF and FE never occur in UTF-8. The bad name comes first, so the good file is
        // added only if the drop goes on after a refusal. Lines of a URI list end in CR LF.
        data.setData(QStringLiteral("text/uri-list"), base + "/bad%FF%FEname.txt\r\n" +
                                                          QUrl::fromLocalFile(good).toEncoded() +
                                                          "\r\n");
        QVERIFY(SendDrop(f.Tree()->viewport(), &data, QPoint(10, 10)));

        QCOMPARE(f.Captions(), QStringList{QStringLiteral("good.txt")});
        const auto rows = f.Catalogue.Docs();
        QCOMPARE(rows.back().Path, good);
        QCOMPARE(rows.back().GroupID, f.Hobby);
        // The five shortcuts that the fixture starts with and the one added here.
        QCOMPARE(rows.size(), size_t(6));
        QCOMPARE(f.Platform.Messages->Log.size(), 1);
        const TRecordedMessage& m = f.Platform.Messages->Log.first();
        QCOMPARE(m.Kind, QStringLiteral("error"));
        QVERIFY2(m.Text.startsWith(QStringLiteral("Имя файла не может быть сохранено: ")),
                 qPrintable(m.Text));
        // Each byte that cannot be decoded shows as one replacement character, hence two of them.
        QVERIFY2(m.Text.contains(QStringLiteral("bad\uFFFD\uFFFDname.txt")), qPrintable(m.Text));
    }

    // Whatever is not local files is refused without effect.
    void refused_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("a web address on the window") << int(Window) << QByteArray("text/uri-list")
                                                     << QByteArray("http://example.org/a.txt\r\n");
        QTest::newRow("a web address on the tree") << int(Tree) << QByteArray("text/uri-list")
                                                   << QByteArray("https://example.org/a.txt\r\n");
        // Qt treats a file address with a host name as a local file and turns it into a path
        // starting with two slashes, so checking the scheme alone would let this one through.
        QTest::newRow("a file of another machine")
            << int(List) << QByteArray("text/uri-list")
            << QByteArray("file://fileserver.invalid/share/a.txt\r\n");
        // The text looks like a path, but a drop counts as files only when it comes as a list of
        // addresses.
        QTest::newRow("plain text, no addresses")
            << int(List) << QByteArray("text/plain") << QByteArray("/tmp/a.txt");
    }
    // A refusal is silent: SendDrop reports that the drop was not taken, and no row, caption or
    // message may appear.
    void refused() {
        QFETCH(int, target);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, payload);
        TMovesWindow f;
        f.SelectGroup(f.Home);
        const size_t before = f.Catalogue.Docs().size();
        QMimeData data;
        data.setData(QString::fromLatin1(format), payload);
        QVERIFY(!SendDrop(TargetWidget(f, target), &data, QPoint(10, 10)));
        QCOMPARE(f.Catalogue.Docs().size(), before);
        QCOMPARE(f.Captions(), QStringList{QStringLiteral("Счета")});
        QVERIFY(f.Platform.Messages->Log.isEmpty());
        // Data with no format at all has to be refused as well.
        QMimeData empty;
        QVERIFY(!SendDrop(&f.W(), &empty, QPoint(10, 10)));
    }
};

QTEST_MAIN(TestFileDrops)
#include "tst_FileDrops.moc"
