// SPDX-License-Identifier: GPL-3.0-or-later
// Tables that other tools have written to: values that are no 32-bit integer, triggers, added
// columns, write-ahead-log mode and files that are not regular files.

#include "support/Rows.h"
#include "support/StoreErrors.h"
#include "support/StoreFixture.h"
#include <QFile>
#include <QTest>
#include <sys/stat.h>

using TestRows::Rows;

class ForeignTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the program reads from an integer field that another tool filled.
    void integerValues_data() {
        QTest::addColumn<QString>("value"); // an SQL literal stored in GroupID
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("read");
        QTest::newRow("text") << "'abc'" << false << 0;
        QTest::newRow("above 32 bits") << "99999999999" << false << 0;
        QTest::newRow("2^31") << "2147483648" << false << 0;
        QTest::newRow("below 32 bits") << "-2147483649" << false << 0;
        QTest::newRow("fraction") << "1.5" << false << 0;
        QTest::newRow("blob") << "x'0102'" << false << 0;
        QTest::newRow("largest") << "2147483647" << true << 2147483647;
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
        QTest::newRow("number as text") << "' 12 '" << true << 12;
        QTest::newRow("empty text") << "''" << true << 0;
        QTest::newRow("null") << "NULL" << true << 0;
    }
    void integerValues() {
        QFETCH(QString, value);
        QFETCH(bool, readable);
        QFETCH(int, read);
        TStoreFixture f;
        {
            SQLite::Database db(f.File("Docs.db"), SQLite::OPEN_READWRITE);
            db.exec(("INSERT INTO Docs(GroupID, Name) VALUES(" + value + ", 'a')").toStdString());
        }
        auto t = f.Open("Docs.db");
        const TField& field = t->FieldByName("GroupID");
        QCOMPARE(field.TryAsInteger().has_value(), readable);
        if (readable) {
            QCOMPARE(*field.TryAsInteger(), read);
            QCOMPARE(field.AsInteger(), read);
        } else {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, field.AsInteger());
        }
    }

    // A table file that carries a trigger is not opened, and is left as it is.
    void tablesWithTriggersAreRefused_data() {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("insert empties the table")
            << "CREATE TRIGGER Wipe AFTER INSERT ON Docs BEGIN DELETE FROM Docs; END";
        QTest::newRow("on a view of the table")
            << "CREATE VIEW Names AS SELECT Name FROM Docs;"
               "CREATE TRIGGER Wipe INSTEAD OF DELETE ON Names BEGIN DELETE FROM Docs; END";
    }
    void tablesWithTriggersAreRefused() {
        QFETCH(QString, trigger);
        TStoreFixture f;
        f.AddDocs({{1, "a"}, {1, "b"}});
        {
            SQLite::Database db(f.File("Docs.db"), SQLite::OPEN_READWRITE);
            db.exec(trigger.toStdString());
        }
        const QByteArray before = [&] {
            QFile file(QString::fromStdString(f.File("Docs.db")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        const QString refusal = RefusalOf([&] { f.Open("Docs.db"); }, "opened");
        QVERIFY2(refusal.contains("trigger \"Wipe\""), qPrintable(refusal));
        QFile file(QString::fromStdString(f.File("Docs.db")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(f.StoredDocs(), (QStringList{"1:1:a", "2:1:b"}));
    }

    // Columns another tool added keep their defaults on insert and their values on update.
    void addedColumnsKeepTheirValues() {
        TStoreFixture f;
        f.AddDocs({{1, "a"}});
        {
            SQLite::Database db(f.File("Docs.db"), SQLite::OPEN_READWRITE);
            db.exec("ALTER TABLE Docs ADD COLUMN Tag TEXT NOT NULL DEFAULT 'none'");
            db.exec("ALTER TABLE Docs ADD COLUMN Rank INTEGER NOT NULL DEFAULT 7");
            db.exec("UPDATE Docs SET Tag = 'kept', Rank = 1 WHERE ID = 1");
        }
        auto t = f.Open("Docs.db");
        t->Append();
        t->FieldByName("GroupID").SetAsInteger(2);
        t->FieldByName("Name").SetAsString("b");
        t->FieldByName("Path").SetAsString("/tmp/b");
        t->Post();
        QCOMPARE(CurrentId(*t), 2);

        QVERIFY(t->Locate("ID", 1));
        t->Edit();
        // Another tool changes the added column while the row is in editing.
        {
            SQLite::Database db(f.File("Docs.db"), SQLite::OPEN_READWRITE);
            db.exec("UPDATE Docs SET Tag = 'changed meanwhile' WHERE ID = 1");
        }
        t->FieldByName("Name").SetAsString("A");
        t->Post();
        QCOMPARE(Rows(f.File("Docs.db"), "SELECT ID, GroupID, Name, Path, Tag, Rank FROM Docs"),
                 (QStringList{"1:1:A:/tmp/a:changed meanwhile:1", "2:2:b:/tmp/b:none:7"}));
    }

    // A table left in write-ahead-log mode goes back to the rollback journal when opened, so
    // the table file alone holds every row; while another connection holds it in that mode it
    // stays so and still works.
    void walTableGoesBackToRollbackJournal() {
        TStoreFixture f;
        f.AddDocs({{1, "a"}});
        auto journalMode = [&] { return Rows(f.File("Docs.db"), "PRAGMA journal_mode").value(0); };
        {
            SQLite::Database db(f.File("Docs.db"), SQLite::OPEN_READWRITE);
            db.exec("PRAGMA journal_mode = WAL");
        }
        QCOMPARE(journalMode(), QString("wal"));
        {
            auto t = f.Open("Docs.db");
            QCOMPARE(journalMode(), QString("delete"));
            t->Append();
            t->FieldByName("Name").SetAsString("b");
            t->Post();
        }
        QCOMPARE(f.StoredDocs(), (QStringList{"1:1:a", "2:0:b"}));
        const QString base = f.Dir.path() + "/Docs.db";
        QVERIFY(!QFileInfo::exists(base + "-wal"));
        QVERIFY(!QFileInfo::exists(base + "-shm"));

        SQLite::Database holder(f.File("Docs.db"), SQLite::OPEN_READWRITE);
        holder.exec("PRAGMA journal_mode = WAL");
        SQLite::Statement read(holder, "SELECT count(*) FROM Docs");
        QVERIFY(read.executeStep()); // a reader keeps the log in use
        auto t = f.Open("Docs.db");
        t->Append();
        t->FieldByName("Name").SetAsString("c");
        t->Post();
        QCOMPARE(VisitIds(*t), (QList<int>{1, 2, 3}));
    }

    // A FIFO or a device as a table's companion files is refused at once, never read.
    void companionsThatAreNotFiles_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO journal") << "-journal"
                                      << "fifo";
        QTest::newRow("FIFO log") << "-wal"
                                  << "fifo";
        QTest::newRow("journal linked to /dev/zero") << "-journal"
                                                     << "device";
    }
    void companionsThatAreNotFiles() {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        TStoreFixture f;
        f.AddDocs({{1, "a"}});
        const QString companion = f.Dir.path() + "/Docs.db" + suffix;
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(companion).constData(), 0600), 0);
        else
            QVERIFY(QFile::link("/dev/zero", companion));
        const QString refusal = RefusalOf([&] { f.Open("Docs.db"); }, "opened");
        QVERIFY2(refusal.contains(companion + " is a "), qPrintable(refusal));
        const QStringList faults = Catalog::Check(f.Dir.path());
        QCOMPARE(faults.size(), 1);
        QVERIFY2(faults[0].contains(companion), qPrintable(faults[0]));
    }
};

QTEST_GUILESS_MAIN(ForeignTableTest)
#include "tst_ForeignTable.moc"
