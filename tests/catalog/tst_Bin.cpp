// SPDX-License-Identifier: GPL-3.0-or-later
// The recycle bin over real table files: rows put into DB/Bin.db and back with their own IDs,
// byte for byte; where a restored row goes when its group is gone; an ID taken meanwhile; the
// entries deleted for ever, emptied and purged by age; the file's own safety rules.

#include "catalog/history/Bin.h"
#include "support/Rows.h"
#include "support/StoreFixture.h"
#include <QFileInfo>
#include <QTimeZone>
#include <sys/stat.h>

namespace {
// Every row of a table exactly as the file holds it (quote() shows type and value).
QStringList Exact(const QString& dir, const char* table) {
    const std::string file = TestRows::FileOf(dir, QLatin1String(table));
    const std::string sql =
        qstrcmp(table, "Group") == 0
            ? "SELECT quote(ID), quote(Parent), quote(Name) FROM \"Group\" ORDER BY ID"
            : "SELECT quote(ID), quote(GroupID), quote(Name), quote(Path), quote(Notes) FROM "
              "Docs ORDER BY ID";
    return TestRows::Rows(file, sql.c_str());
}

// The layout of a table file: what another program reading it sees.
QStringList Layout(const QString& dir, const char* table) {
    return TestRows::Rows(TestRows::FileOf(dir, QLatin1String(table)),
                          "SELECT type, name, sql FROM sqlite_master ORDER BY name");
}

// A catalogue: 1 "Работа" > 2 "Отчёты" > 3 "Май", 4 "Личное" at the top; shortcuts 1..4 in
// groups 2, 3, 3 and 4, one with NULL notes, one with a name of surrogate pairs.
struct TBinCatalogue : TStoreFixture {
    TBinCatalogue() {
        TestRows::Exec(File("Group.db"),
                       "INSERT INTO \"Group\" (ID, Parent, Name) VALUES (1, 0, 'Работа'), "
                       "(2, 1, 'Отчёты'), (3, 2, 'Май'), (4, 0, 'Личное')");
        TestRows::Exec(File("Docs.db"), "INSERT INTO Docs (ID, GroupID, Name, Path, Notes) VALUES "
                                        "(1, 2, 'Итоги', '/d/итоги.odt', 'к пятнице'), "
                                        "(2, 3, '😀 план', '/d/plan.ods', NULL), "
                                        "(3, 3, 'Смета', '/d/smeta.ods', ''), "
                                        "(4, 4, 'Фото', '/d/фото', 'x')");
    }
    QString Db() const { return Dir.path(); }
};

bool WriteEmpty(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly);
}

QVector<qint64> EntryIds(const QString& dir) {
    QVector<qint64> ids;
    for (const Bin::TEntry& e : Bin::List(dir))
        ids << e.Id;
    return ids;
}
} // namespace

class BinTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Shortcuts and a group with its content go into the bin and come back whole, with their
    // own IDs and values, the tables' layout untouched, the bin empty again.
    void putAndRestore() {
        TBinCatalogue c;
        const QStringList groups = Exact(c.Db(), "Group"), docs = Exact(c.Db(), "Docs");
        const QStringList groupLayout = Layout(c.Db(), "Group"),
                          docsLayout = Layout(c.Db(), "Docs");
        const QDateTime when = QDateTime(QDate(2026, 12, 1), QTime(10, 0), QTimeZone::utc());

        const Bin::TPutResult doc = Bin::PutShortcuts(c.Db(), {4, 99}, when);
        QCOMPARE(doc.Entries.size(), 1);
        QCOMPARE(doc.Gone, QVector<int>{1});
        const Bin::TPutResult group = Bin::PutGroup(c.Db(), 2, when.addSecs(60));
        QCOMPARE(group.Entries.size(), 1);
        QCOMPARE(TestRows::Rows(c.File("Group.db"), "SELECT ID FROM \"Group\" ORDER BY ID"),
                 (QStringList{QStringLiteral("1"), QStringLiteral("4")}));
        QVERIFY(TestRows::Docs(c.Db()).empty());

        const QVector<Bin::TEntry> entries = Bin::List(c.Db());
        QCOMPARE(entries.size(), 2);
        const Bin::TEntry& g = entries[0]; // the newest first
        QVERIFY(g.Group);
        QCOMPARE(g.RowId, 2);
        QCOMPARE(g.Name, QStringLiteral("Отчёты"));
        QCOMPARE(g.Parent, QVariant(qint64(1)));
        QCOMPARE(g.Ancestors, QVector<qint64>{1});
        QCOMPARE(g.Place, QStringLiteral("Работа"));
        QCOMPARE(g.Groups, 2);
        QCOMPARE(g.Docs, 3);
        QCOMPARE(g.Deleted, when.addSecs(60));
        const Bin::TEntry& d = entries[1];
        QVERIFY(!d.Group);
        QCOMPARE(d.Name, QStringLiteral("Фото"));
        QCOMPARE(d.Ancestors, QVector<qint64>{4});
        QCOMPARE(d.Place, QStringLiteral("Личное"));
        QCOMPARE(d.Docs, 1);
        // other programs see the tables as they were made: no new column, table or index
        QCOMPARE(Layout(c.Db(), "Group"), groupLayout);
        QCOMPARE(Layout(c.Db(), "Docs"), docsLayout);

        const Bin::TRestoreResult back = Bin::Restore(c.Db(), EntryIds(c.Db()));
        QVERIFY2(back.Refused.isEmpty(), qPrintable(back.Refused.join(u'\n')));
        QCOMPARE(back.Restored.size(), 2);
        QCOMPARE(Exact(c.Db(), "Group"), groups);
        QCOMPARE(Exact(c.Db(), "Docs"), docs);
        QVERIFY(Bin::List(c.Db()).isEmpty());
        QCOMPARE(TestRows::Rows(c.File("Bin.db"), "SELECT (SELECT count(*) FROM BinGroup) + "
                                                  "(SELECT count(*) FROM BinDocs)"),
                 QStringList{QStringLiteral("0")});
    }

    // Columns another tool added to the tables come back with the rows, values and types as
    // they were; a column dropped meanwhile is left out.
    void extraColumnsComeBack() {
        TBinCatalogue c;
        TestRows::Exec(c.File("Docs.db"),
                       "ALTER TABLE Docs ADD COLUMN Rating INTEGER DEFAULT 3; ALTER TABLE Docs "
                       "ADD COLUMN Thumb BLOB; ALTER TABLE Docs ADD COLUMN Gone TEXT; "
                       "UPDATE Docs SET Rating = ID * 10, Thumb = x'00ff10', Gone = 'g'; "
                       "UPDATE Docs SET Rating = NULL, Thumb = 2.5 WHERE ID = 2");
        TestRows::Exec(c.File("Group.db"), "ALTER TABLE \"Group\" ADD COLUMN Colour TEXT; "
                                           "UPDATE \"Group\" SET Colour = 'синий' WHERE ID = 3");
        const char* const docsSql =
            "SELECT quote(ID), quote(GroupID), quote(Name), quote(Path), quote(Notes), "
            "quote(Rating), quote(Thumb) FROM Docs ORDER BY ID";
        const char* const groupsSql = "SELECT quote(ID), quote(Parent), quote(Name), quote(Colour) "
                                      "FROM \"Group\" ORDER BY ID";
        const QStringList docs = TestRows::Rows(c.File("Docs.db"), docsSql);
        const QStringList groups = TestRows::Rows(c.File("Group.db"), groupsSql);
        Bin::PutGroup(c.Db(), 1);
        Bin::PutShortcuts(c.Db(), {4});
        TestRows::Exec(c.File("Docs.db"), "ALTER TABLE Docs DROP COLUMN Gone");
        const Bin::TRestoreResult back = Bin::Restore(c.Db(), EntryIds(c.Db()));
        QCOMPARE(back.Restored.size(), 2);
        QCOMPARE(TestRows::Rows(c.File("Docs.db"), docsSql), docs);
        QCOMPARE(TestRows::Rows(c.File("Group.db"), groupsSql), groups);
    }

    // A row goes back into its group, else under the nearest group above it that is still
    // there, else to the top.
    void restorePlace_data() {
        QTest::addColumn<bool>("group");     // put group 3 (with its shortcuts), else shortcut 2
        QTest::addColumn<QString>("remove"); // groups deleted behind the bin's back meanwhile
        QTest::addColumn<qint64>("place");
        QTest::newRow("shortcut, its group there") << false << "" << qint64(3);
        QTest::newRow("shortcut, its group gone") << false << "3" << qint64(2);
        QTest::newRow("shortcut, two levels gone") << false << "3, 2" << qint64(1);
        QTest::newRow("shortcut, every group above gone") << false << "3, 2, 1" << qint64(0);
        QTest::newRow("group, its parent there") << true << "" << qint64(2);
        QTest::newRow("group, its parent gone") << true << "2" << qint64(1);
        QTest::newRow("group, every group above gone") << true << "2, 1" << qint64(0);
    }
    void restorePlace() {
        QFETCH(bool, group);
        QFETCH(QString, remove);
        QFETCH(qint64, place);
        TBinCatalogue c;
        const Bin::TPutResult put =
            group ? Bin::PutGroup(c.Db(), 3) : Bin::PutShortcuts(c.Db(), {2});
        QCOMPARE(put.Entries.size(), 1);
        if (!remove.isEmpty())
            TestRows::Exec(c.File("Group.db"),
                           ("DELETE FROM \"Group\" WHERE ID IN (" + remove + ")").toStdString());
        const Bin::TRestoreResult back = Bin::Restore(c.Db(), put.Entries);
        QCOMPARE(back.Restored.size(), 1);
        QCOMPARE(back.Restored[0].Parent, place);
        const std::string sql = group ? "SELECT Parent FROM \"Group\" WHERE ID = 3"
                                      : "SELECT GroupID FROM Docs WHERE ID = 2";
        QCOMPARE(TestRows::Rows(c.File(group ? "Group.db" : "Docs.db"), sql.c_str()),
                 QStringList{QString::number(place)});
        if (group) // the content keeps its own places inside the restored group
            QCOMPARE(TestRows::Rows(c.File("Docs.db"), "SELECT GroupID FROM Docs WHERE ID = 2"),
                     QStringList{QStringLiteral("3")});
    }

    // Deleted child first, then its parent: one restore of both puts the child back under it.
    void restoreInReverseOrder() {
        TBinCatalogue c;
        const QStringList groups = Exact(c.Db(), "Group");
        const qint64 child = Bin::PutGroup(c.Db(), 3).Entries.value(0);
        const qint64 parent = Bin::PutGroup(c.Db(), 2).Entries.value(0);
        const Bin::TRestoreResult back = Bin::Restore(c.Db(), {child, parent});
        QCOMPARE(back.Restored.size(), 2);
        QCOMPARE(Exact(c.Db(), "Group"), groups);
    }

    // An ID another row took meanwhile refuses that entry with a message and changes nothing
    // of it; the other entries of the same restore go back.
    void restoreRefusesTakenId() {
        TBinCatalogue c;
        const qint64 doc = Bin::PutShortcuts(c.Db(), {1}).Entries.value(0);
        const qint64 group = Bin::PutGroup(c.Db(), 3).Entries.value(0);
        const qint64 other = Bin::PutShortcuts(c.Db(), {4}).Entries.value(0);
        TestRows::Exec(c.File("Docs.db"), "INSERT INTO Docs (ID, GroupID, Name) VALUES (1, 0, "
                                          "'Чужой'), (3, 0, 'Ещё чужой')");
        const Bin::TRestoreResult back = Bin::Restore(c.Db(), {doc, group, other});
        QCOMPARE(back.Refused.size(), 2);
        QVERIFY2(back.Refused.contains(QStringLiteral(
                     "Ярлык «Итоги» не восстановлен: номер 1 занят ярлыком «Чужой».")),
                 qPrintable(back.Refused.join(u'\n')));
        QVERIFY2(back.Refused.contains(QStringLiteral("Узел «Май» не восстановлен: номер 3 его "
                                                      "ярлыка занят ярлыком «Ещё чужой».")),
                 qPrintable(back.Refused.join(u'\n')));
        QCOMPARE(back.Restored.size(), 1);
        QCOMPARE(back.Restored[0].Entry, other);
        QCOMPARE(EntryIds(c.Db()), (QVector<qint64>{group, doc}));
        QCOMPARE(TestRows::Rows(c.File("Group.db"), "SELECT count(*) FROM \"Group\" WHERE ID = 3"),
                 QStringList{QStringLiteral("0")});
    }

    void removeEmptyPurge() {
        TBinCatalogue c;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const qint64 old = Bin::PutShortcuts(c.Db(), {1}, now.addDays(-31)).Entries.value(0);
        const qint64 edge = Bin::PutShortcuts(c.Db(), {2}, now.addDays(-29)).Entries.value(0);
        const qint64 group = Bin::PutGroup(c.Db(), 4, now.addDays(-40)).Entries.value(0);
        const qint64 fresh = Bin::PutShortcuts(c.Db(), {3}, now).Entries.value(0);
        QCOMPARE(Bin::Purge(c.Db()), 2); // older than 30 days: shortcut 1 and group 4 with 4
        QCOMPARE(EntryIds(c.Db()), (QVector<qint64>{fresh, edge}));
        QCOMPARE(TestRows::Rows(c.File("Bin.db"), "SELECT ID FROM BinDocs ORDER BY ID"),
                 (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
        QCOMPARE(Bin::Purge(c.Db(), 0, now.addSecs(-1)), 1); // everything before a second ago
        QCOMPARE(Bin::Remove(c.Db(), {fresh, old, group}), 1);
        QVERIFY(Bin::List(c.Db()).isEmpty());
        Bin::PutGroup(c.Db(), 1);
        QCOMPARE(Bin::Empty(c.Db()), 1);
        QCOMPARE(TestRows::Rows(c.File("Bin.db"), "SELECT (SELECT count(*) FROM BinEntry) + "
                                                  "(SELECT count(*) FROM BinGroup) + "
                                                  "(SELECT count(*) FROM BinDocs)"),
                 QStringList{QStringLiteral("0")});
        // the rows stay gone: deleted for ever means from the bin, not back to the tables
        QVERIFY(TestRows::Docs(c.Db()).empty());
    }

    // The bin file is made on first use like the tables: the tables' mode, rollback journal,
    // nothing made by a look.
    void madeOnFirstUse() {
        TBinCatalogue c;
        QVERIFY(::chmod(c.File("Docs.db").c_str(), 0640) == 0);
        QVERIFY(Bin::List(c.Db()).isEmpty());
        QCOMPARE(Bin::Restore(c.Db(), {1}).Refused.size(), 1);
        QCOMPARE(Bin::Empty(c.Db()), 0);
        QVERIFY(!QFileInfo::exists(Bin::FileName(c.Db())));
        // what a program killed while making the file left: an old one is removed, a new one
        // (another program making the file now) is not
        const QString stale = c.Db() + QStringLiteral("/.Bin.db.0123456789ab");
        const QString fresh = c.Db() + QStringLiteral("/.Bin.db.ba9876543210");
        QVERIFY(WriteEmpty(stale) && WriteEmpty(fresh));
        QFile old(stale);
        QVERIFY(old.open(QIODevice::ReadWrite));
        QVERIFY(old.setFileTime(QDateTime::currentDateTimeUtc().addDays(-2),
                                QFileDevice::FileModificationTime));
        old.close();
        Bin::PutShortcuts(c.Db(), {1});
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFile::remove(fresh));
        struct stat st {};
        QVERIFY(::stat(c.File("Bin.db").c_str(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
        QCOMPARE(TestRows::Rows(c.File("Bin.db"), "PRAGMA journal_mode"),
                 QStringList{QStringLiteral("delete")});
        QCOMPARE(QDir(c.Db()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{QStringLiteral("Bin.db"), QStringLiteral("Docs.db"),
                              QStringLiteral("Group.db")}));
    }

    // A bin file that breaks the tables' rules, or a table held by another program: the put
    // fails with a message and every row stays where it was.
    void faultChangesNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("bin is a FIFO") << "fifo"
                                       << "not a table file";
        QTest::newRow("bin has a trigger") << "trigger"
                                           << "trigger \"t\"";
        QTest::newRow("bin is another file") << "foreign"
                                             << "no table \"BinEntry\"";
        QTest::newRow("docs has a trigger") << "docs trigger"
                                            << "Docs.db: the file holds the trigger";
        QTest::newRow("docs held by another program") << "busy"
                                                      << "Каталог занят другой";
    }
    void faultChangesNothing() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        TBinCatalogue c;
        std::unique_ptr<SQLite::Database> holder;
        if (fault == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(c.File("Bin.db").c_str(), 0600) == 0);
        } else if (fault == QLatin1String("trigger")) {
            Bin::PutShortcuts(c.Db(), {4});
            TestRows::Exec(c.File("Bin.db"), "CREATE TRIGGER t AFTER INSERT ON BinEntry BEGIN "
                                             "DELETE FROM BinDocs; END");
        } else if (fault == QLatin1String("docs trigger")) {
            TestRows::Exec(c.File("Docs.db"), "CREATE TRIGGER t AFTER DELETE ON Docs BEGIN "
                                              "SELECT 1; END");
        } else if (fault == QLatin1String("foreign")) {
            SQLite::Database db(c.File("Bin.db"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            db.exec("CREATE TABLE other (x)");
        } else {
            holder = std::make_unique<SQLite::Database>(c.File("Docs.db"), SQLite::OPEN_READWRITE);
            holder->exec("BEGIN IMMEDIATE");
        }
        const QStringList before = Exact(c.Db(), "Docs");
        try {
            Bin::PutShortcuts(c.Db(), {1, 2});
            QFAIL("the put was not refused");
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
        }
        holder.reset();
        QCOMPARE(Exact(c.Db(), "Docs"), before);
        if (fault == QLatin1String("busy"))
            QVERIFY(Bin::List(c.Db()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(BinTest)
#include "tst_Bin.moc"
