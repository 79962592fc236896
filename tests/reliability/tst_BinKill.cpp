// SPDX-License-Identifier: GPL-3.0-or-later
// The recycle bin's moves survive a kill at every step they take on the disk: the driver
// (BinKillDriver.cpp) is killed at its first, second, … step until a run ends by itself; after
// each kill every row is in its table or in the bin, exactly once, the bin holds no part of an
// entry, and restoring what the bin holds gives back the catalogue as it was, byte for byte.

#include "catalog/history/Bin.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include "support/Rows.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <csignal>

namespace {
// Rows as the next program reads them, through a connection that may write: a transaction a
// kill cut short is rolled back first (its hot journal played back), or, when it was committed
// in every file, its stale journal dropped.
QStringList Rows(const std::string& file, const char* sql) {
    {
        SQLite::Database db(file, SQLite::OPEN_READWRITE);
        db.exec("SELECT count(*) FROM sqlite_master");
    }
    return TestRows::Rows(file, sql);
}

QStringList Exact(const QString& dir) {
    return Rows(TestRows::FileOf(dir, QStringLiteral("Group")),
                "SELECT quote(ID), quote(Parent), quote(Name) FROM \"Group\" ORDER BY "
                "ID") +
           Rows(TestRows::FileOf(dir, QStringLiteral("Docs")),
                "SELECT quote(ID), quote(GroupID), quote(Name), quote(Path), "
                "quote(Notes) FROM Docs ORDER BY ID");
}

// "g1 g2 … d1 …": each ID of the table and of the bin, sorted, so a row in both or in neither
// shows.
QString Where(const QString& dir) {
    QStringList ids =
        Rows(TestRows::FileOf(dir, QStringLiteral("Group")), "SELECT 'g' || ID FROM \"Group\"") +
        Rows(TestRows::FileOf(dir, QStringLiteral("Docs")), "SELECT 'd' || ID FROM Docs");
    if (QFile::exists(Bin::FileName(dir)))
        ids += Rows(Bin::FileName(dir).toStdString(),
                    "SELECT 'g' || ID FROM BinGroup UNION ALL SELECT 'd' || ID FROM "
                    "BinDocs");
    ids.sort();
    return ids.join(u' ');
}
} // namespace

class BinKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedAtEveryStep() {
        const QString driver =
            qEnvironmentVariable("FERLAX_BIN_DIR") + QStringLiteral("/ferlax-binkilldriver");
        TSession::Default().Start(400);
        int killed = 0;
        for (int k = 1;; ++k) {
            QTemporaryDir tmp;
            const QString dir = tmp.path();
            Catalog::CreateTables(dir);
            TestRows::Exec(TestRows::FileOf(dir, QStringLiteral("Group")),
                           "INSERT INTO \"Group\" (ID, Parent, Name) VALUES (1, 0, 'Работа'), "
                           "(2, 1, 'Отчёты'), (3, 2, 'Май'), (4, 0, 'Личное')");
            TestRows::Exec(TestRows::FileOf(dir, QStringLiteral("Docs")),
                           "INSERT INTO Docs (ID, GroupID, Name, Path, Notes) VALUES "
                           "(1, 2, 'Итоги', '/d/a', 'n'), (2, 3, 'План', '/d/b', NULL), "
                           "(3, 3, 'Смета', '/d/c', ''), (4, 4, 'Фото', '/d/d', 'x')");
            const QStringList original = Exact(dir);
            const QString everyRow = Where(dir);

            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(driver, {dir, QString::number(k)});
            QVERIFY(p.waitForStarted());
            QVERIFY(p.waitForFinished(60000));
            if (p.exitStatus() == QProcess::NormalExit) {
                QCOMPARE(p.exitCode(), 0);
                QCOMPARE(Exact(dir), original);
                break;
            }
            ++killed;
            // read as the next program reads them: a transaction cut short is rolled back or,
            // once committed in every file, kept
            QCOMPARE(Where(dir), everyRow);
            if (QFile::exists(Bin::FileName(dir)))
                QCOMPARE(Rows(Bin::FileName(dir).toStdString(),
                              "SELECT count(*) FROM BinEntry e WHERE NOT EXISTS "
                              "(SELECT 1 FROM BinDocs d WHERE d.Entry = e.ID) OR "
                              "EXISTS (SELECT 1 FROM BinGroup g WHERE g.Entry NOT IN "
                              "(SELECT ID FROM BinEntry)) OR EXISTS (SELECT 1 FROM "
                              "BinDocs d WHERE d.Entry NOT IN (SELECT ID FROM "
                              "BinEntry))"),
                         QStringList{QStringLiteral("0")});
            QVector<qint64> entries;
            for (const Bin::TEntry& e : Bin::List(dir))
                entries << e.Id;
            const Bin::TRestoreResult back = Bin::Restore(dir, entries);
            QVERIFY2(back.Refused.isEmpty(), qPrintable(back.Refused.join(u'\n')));
            QCOMPARE(Exact(dir), original);
            QVERIFY(k < 5000);
        }
        qInfo("killed at %d steps", killed);
        QVERIFY(killed > 20);
    }
};

QTEST_GUILESS_MAIN(BinKillTest)
#include "tst_BinKill.moc"
