// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped from a file manager: which URLs name a file of this machine, and the path and
// name they give.

#include "core/DroppedPaths.h"
#include <QMimeData>
#include <QSysInfo>
#include <QTest>
#include <QUrl>

// Checks the three steps from a drop to a name: DroppedPathOf judges one URL, DroppedPaths runs
// over the whole mime data, and FileNamePart cuts the last name out of a path. Qt Test calls
// pathOf and fileNamePart once for each row of the table built by the slot of the same name with
// _data. The slots share no state.
class DroppedPathsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathOf_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("storable");
        QTest::newRow("plain") << "file:///tmp/a.txt" << true << "/tmp/a.txt" << true;
        QTest::newRow("encoded space and Cyrillic")
            << "file:///tmp/%D0%BC%D0%BE%D0%B9%20%D1%84%D0%B0%D0%B9%D0%BB" << true
            << "/tmp/мой файл" << true;
        QTest::newRow("folder") << "file:///home/u/Docs/" << true << "/home/u/Docs/" << true;
        // QUrl lower-cases the host, so LocalHost arrives as localhost.
        QTest::newRow("localhost") << "file://LocalHost/tmp/a" << true << "/tmp/a" << true;
        // The host name is asked for at run time, so the row holds on whichever machine runs the
        // test.
        QTest::newRow("this machine")
            << QStringLiteral("file://%1/tmp/a").arg(QSysInfo::machineHostName()) << true
            << "/tmp/a" << true;
        // The byte FF is never valid in UTF-8. U+FFFD takes its place, so the path no longer names
        // the file on disk: it is still returned, but with Storable false.
        QTest::newRow("not UTF-8") << "file:///tmp/a%FFb" << true << "/tmp/a\uFFFDb" << false;
        QTest::newRow("another host") << "file://far.example.org/tmp/a" << false << "" << false;
        QTest::newRow("web address") << "https://example.org/a.txt" << false << "" << false;
        QTest::newRow("NUL in the path") << "file:///tmp/a%00b" << false << "" << false;
        QTest::newRow("no path") << "file://" << false << "" << false;
    }
    void pathOf() {
        QFETCH(QString, url);
        QFETCH(bool, local);
        QFETCH(QString, path);
        QFETCH(bool, storable);
        const std::optional<TDroppedPath> got = DroppedPathOf(QUrl(url));
        QCOMPARE(got.has_value(), local);
        // An empty optional must not be dereferenced below.
        if (!local)
            return;
        QCOMPARE(got->Path, path);
        QCOMPARE(got->Storable, storable);
    }

    // A drop keeps its order and leaves out what names no file of this machine.
    void dropKeepsOrder() {
        QMimeData data;
        data.setUrls({QUrl(QStringLiteral("file:///b")), QUrl(QStringLiteral("https://x/a")),
                      QUrl(QStringLiteral("file:///a%FF")), QUrl(QStringLiteral("file:///a"))});
        const QVector<TDroppedPath> paths = DroppedPaths(&data);
        QCOMPARE(paths.size(), 3);
        QCOMPARE(paths[0], (TDroppedPath{QStringLiteral("/b"), true}));
        QVERIFY(!paths[1].Storable);
        QCOMPARE(paths[2], (TDroppedPath{QStringLiteral("/a"), true}));

        // Plain text that looks like a path is no URL list.
        QMimeData text;
        text.setText(QStringLiteral("/tmp/a"));
        QVERIFY(DroppedPaths(&text).isEmpty());
        QVERIFY(DroppedPaths(nullptr).isEmpty());
    }

    void fileNamePart_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("file") << "/home/u/a.txt"
                              << "a.txt";
        QTest::newRow("folder") << "/home/u/Docs/"
                                << "Docs";
        QTest::newRow("several slashes") << "/home/u/Docs//"
                                         << "Docs";
        // Without its slash nothing is left, so the name is empty.
        QTest::newRow("root folder") << "/"
                                     << "";
        QTest::newRow("top-level file") << "/a"
                                        << "a";
    }
    void fileNamePart() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(FileNamePart(path), name);
    }
};

QTEST_GUILESS_MAIN(DroppedPathsTest)
#include "tst_DroppedPaths.moc"
