// SPDX-License-Identifier: GPL-3.0-or-later
// Backups: the copy made before the first write of a run through the real window, a backup
// folder that cannot be written, rotation, and restoring (also over damaged tables, and
// refused while the program has the catalogue open).

#include "ExchangeFixture.h"
#include "app/CatalogueBackup.h"
#include "catalog/history/Backup.h"
#include "catalog/history/Bin.h"
#include "catalog/store/DatabaseError.h"
#include "support/TestWindow.h"
#include "support/Waits.h"
#include <QRandomGenerator>
#include <QToolButton>
#include <sys/stat.h>

namespace {
// Hidden folders are listed too, so a leftover with a dot name would be counted. When the backup
// root does not exist yet the list is empty, which lets a test ask before the first backup.
QStringList BackupFolders(const QString& dbDir) {
    return QDir(Backup::BackupRoot(dbDir))
        .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// True only when the program started, ended within waitForFinished's default 30 seconds and exited
// with 0. The callers here ignore the answer, because MakeUnwritable tests the effect itself with
// a probe.
bool RunQuietly(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A folder no file can be made in, also for root (the immutable flag); false when neither
// permissions nor the flag stop a write here.
bool MakeUnwritable(const QString& dir) {
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0555);
    // Root passes over permission bits, so mode 0555 alone would not stop it.
    if (::geteuid() == 0)
        RunQuietly(QStringLiteral("chattr"), {QStringLiteral("+i"), dir});
    // The outcome is measured by trying: if the probe folder can be made, writes are not stopped.
    // The rmdir then removes it, and does nothing when the probe was never made.
    const bool stopped = !QDir().mkdir(dir + QStringLiteral("/probe"));
    QDir().rmdir(dir + QStringLiteral("/probe"));
    return stopped;
}

// Undoes MakeUnwritable in reverse order: while the immutable flag is set, even root's chmod
// fails. It is also needed after MakeUnwritable returned false, since the mode was changed by
// then.
void MakeWritable(const QString& dir) {
    if (::geteuid() == 0)
        RunQuietly(QStringLiteral("chattr"), {QStringLiteral("-i"), dir});
    ::chmod(QFile::encodeName(dir).constData(), 0755);
}
} // namespace

class TBackupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hookBeforeFirstWrite_data();
    void hookBeforeFirstWrite();
    void firstWriteOfRun();
    void firstWriteAfterAnotherProgramWrote();
    void writeDuringTheBackup();
    void unwritableBackupFolder();
    void rotation();
    void restore();
    void restoreOverDamagedTables();
    void restoreRefusedWhileOpen();
    void recycleBin();
};

// The strings choose the branch of the change lambda in hookBeforeFirstWrite. "edit" and "move"
// share one branch and differ only in how the edited row is stored.
void TBackupTest::hookBeforeFirstWrite_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("post of a new row") << QStringLiteral("append");
    QTest::newRow("post of an edited row") << QStringLiteral("edit");
    QTest::newRow("a move stores the row in editing") << QStringLiteral("move");
    QTest::newRow("delete") << QStringLiteral("delete");
}

// The session's hook runs once, before the first write of any table reaches the file.
void TBackupTest::hookBeforeFirstWrite() {
    QFETCH(QString, write);
    TTestCatalogue cat(false);
    cat.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    cat.AddDoc(-1, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    const QStringList before = TableRows(cat.DbDir());
    TSession::Default().Reset();
    QList<QStringList> seen;
    // The hook keeps the rows it finds in the file when called, so the size of seen counts the
    // calls and its entry shows whether the write had already landed. It refers to local
    // variables, so it must not be called after this function ends.
    TSession::Default().SetBeforeFirstWrite([&] { seen << TableRows(cat.DbDir()); });
    TTable docs;
    docs.DatabaseName = cat.DbDir();
    docs.TableName = QStringLiteral("Docs.db");
    docs.Open();
    QVERIFY(seen.isEmpty()); // opening and reading write nothing
    // Run twice in the same session. For "move" there is no Post: going to the first row is what
    // stores the edit.
    auto change = [&] {
        if (write == QLatin1String("append")) {
            docs.Append();
            docs.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("В"));
            docs.Post();
        } else if (write == QLatin1String("delete")) {
            docs.Delete();
        } else {
            docs.Edit();
            docs.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Новое"));
            if (write == QLatin1String("edit"))
                docs.Post();
            else
                docs.First();
        }
    };
    change();
    // One entry equal to the old rows proves two things at once: the hook was called once, and it
    // came before the write.
    QCOMPARE(seen, QList<QStringList>{before});
    QVERIFY(TableRows(cat.DbDir()) != before);
    // Puts the cursor on an existing row, so that the second edit or delete has one to work on.
    // The hook must stay silent this time, and seen keeps its single entry.
    docs.First();
    change();
    QCOMPARE(seen.size(), 1);
    TSession::Default().Reset();
}

// The catalogue is backed up once it opens, while the user looks; the first write of the run
// makes no second backup, and neither do later ones.
void TBackupTest::firstWriteOfRun() {
    TTestWindow f;
    f.WaitForBackup = false;
    const int group = f.Catalogue.AddGroup(0, QStringLiteral("Папка"));
    f.Catalogue.AddDoc(group, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    f.Catalogue.AddDoc(group, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    f.Catalogue.AddDoc(group, QStringLiteral("В"), QStringLiteral("/tmp/c"));
    const QString db = f.Catalogue.DbDir();
    const QStringList before = TableRows(db);
    f.Open();
    f.SelectRoot();
    auto* backup = f.W().findChild<TCatalogueBackup*>();
    QVERIFY(backup);
    QTRY_VERIFY_WITH_TIMEOUT(!backup->Stamp().isEmpty(), TestWaitMs);
    const QStringList folders = BackupFolders(db);
    QCOMPARE(folders, QStringList{backup->Stamp()});
    QVERIFY(Backup::IsStamp(folders[0]));
    const QString copy = Backup::BackupRoot(db) + QLatin1Char('/') + folders[0];
    QCOMPARE(Catalog::Check(copy), QStringList());
    QCOMPARE(TableRows(copy), before);

    for (const QString& name : {QStringLiteral("А"), QStringLiteral("Б")}) {
        f.SelectItems({name});
        QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
        QCoreApplication::processEvents();
        QCOMPARE(BackupFolders(db), folders);
    }
    QCOMPARE(TableRows(db).size(), before.size() - 2);
    QCOMPARE(TableRows(copy), before);
    for (const TRecordedMessage& m : f.Platform.Messages->Log)
        QCOMPARE(m.Kind, QStringLiteral("question"));
}

// Another program's write after the backup made at opening: the first write of the run makes
// a new one, holding that program's rows, before it writes.
void TBackupTest::firstWriteAfterAnotherProgramWrote() {
    TTestWindow f;
    f.Catalogue.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    const QString db = f.Catalogue.DbDir();
    f.Open();
    f.SelectRoot();
    QCOMPARE(BackupFolders(db).size(), 1);
    f.Catalogue.AddDoc(-1, QStringLiteral("Б"), QStringLiteral("/tmp/b")); // another program
    const QStringList changed = TableRows(db);
    f.SelectItems({QStringLiteral("А")});
    QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
    auto* backup = f.W().findChild<TCatalogueBackup*>();
    QTRY_VERIFY_WITH_TIMEOUT(!backup->Running(), TestWaitMs);
    const QStringList folders = BackupFolders(db);
    QCOMPARE(folders.size(), 2);
    QCOMPARE(TableRows(Backup::BackupRoot(db) + QLatin1Char('/') + folders.last()), changed);
    QCOMPARE(f.Catalogue.Docs().size(), size_t(1));
}

// A write that comes while the backup made at opening still runs (here: it waits for the bin,
// which another program holds) waits for its copies with the window painting and the busy
// cursor; the copy holds the rows as they were, the write is stored, and no second backup is
// made.
void TBackupTest::writeDuringTheBackup() {
    TTestWindow f;
    f.WaitForBackup = false;
    const int small = f.Catalogue.AddGroup(0, QStringLiteral("Малая"));
    const int big = f.Catalogue.AddGroup(0, QStringLiteral("Большая"));
    constexpr int Rows = 150000;
    {
        SQLite::Database db(f.Catalogue.File("Docs.db"), SQLite::OPEN_READWRITE);
        SQLite::Transaction tx(db);
        SQLite::Statement st(db, "INSERT INTO Docs(GroupID, Name, Path, Notes) VALUES(?,?,?,?)");
        const std::string notes(200, 'n');
        for (int i = 0; i < Rows; ++i) {
            st.bind(1, big);
            st.bind(2, "Д" + std::to_string(i));
            st.bind(3, "/tmp/d" + std::to_string(i) + ".txt");
            st.bind(4, notes);
            st.exec();
            st.reset();
        }
        tx.commit();
    }
    f.Catalogue.AddDoc(small, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    const QString db = f.Catalogue.DbDir();
    Bin::Make(db);
    const QStringList before = TableRows(db);
    SQLite::Database holder((db + QStringLiteral("/Bin.db")).toStdString(), SQLite::OPEN_READWRITE);
    holder.exec("BEGIN EXCLUSIVE");
    f.Open();
    TSession::Default().SetBusyTimeout(TestWaitMs);
    f.SelectGroup(small);
    // the copies of both tables are taken; the bin's waits
    const QString root = Backup::BackupRoot(db);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QStringList parts = BackupFolders(db);
            return parts.size() == 1 && QFileInfo::exists(root + QLatin1Char('/') + parts[0] +
                                                          QStringLiteral("/Bin.db"));
        }(),
        TestWaitMs);
    int ticks = 0;
    bool released = false;
    QTimer beat;
    connect(&beat, &QTimer::timeout, this, [&] {
        ++ticks;
        // the other program lets go once the write waits
        if (!released && QApplication::overrideCursor()) {
            holder.exec("ROLLBACK");
            released = true;
        }
    });
    beat.start(10);
    f.SelectItems({QStringLiteral("А")});
    ticks = 0;
    QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
    const int during = ticks;
    beat.stop();
    QVERIFY(released);
    QVERIFY2(during >= 2,
             qPrintable(QStringLiteral("%1 ticks during the first write").arg(during)));
    QVERIFY(!QApplication::overrideCursor()); // the busy cursor is gone again
    auto* backup = f.W().findChild<TCatalogueBackup*>();
    QTRY_VERIFY_WITH_TIMEOUT(!backup->Stamp().isEmpty(), TestWaitMs);
    const QStringList folders = BackupFolders(db);
    QCOMPARE(folders, QStringList{backup->Stamp()});
    const QString copy = root + QLatin1Char('/') + folders[0];
    QCOMPARE(Catalog::Check(copy), QStringList());
    QCOMPARE(TableRows(copy), before);
    QCOMPARE(f.Catalogue.Docs().size(), size_t(Rows));
    for (const TRecordedMessage& m : f.Platform.Messages->Log)
        QCOMPARE(m.Kind, QStringLiteral("question"));
}

void TBackupTest::unwritableBackupFolder() {
    TTestWindow f;
    f.Catalogue.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    f.Catalogue.AddDoc(-1, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    const QString db = f.Catalogue.DbDir();
    const QString root = Backup::BackupRoot(db);
    if (!MakeUnwritable(root)) {
        MakeWritable(root);
        QSKIP("neither permissions nor the immutable flag stop writes here");
    }
    auto restoreRights = qScopeGuard([&] { MakeWritable(root); });
    f.Open();
    f.SelectRoot();
    auto* backup = f.W().findChild<TCatalogueBackup*>();
    QVERIFY(backup && !backup->Running());
    QCoreApplication::processEvents();
    QVERIFY(backup->Stamp().isEmpty()); // failed: never taken for a backup made
    auto errors = [&] {
        QStringList out;
        for (const TRecordedMessage& m : f.Platform.Messages->Log)
            if (m.Kind == QLatin1String("error"))
                out << m.Caption + QLatin1Char('|') + m.Text;
        return out;
    };
    QVERIFY(errors().isEmpty()); // nothing relied on it yet: the first write tries again
    f.SelectItems({QStringLiteral("А")});
    QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
    // The write is done, and the failed copy is reported once the command is over.
    QCOMPARE(f.Catalogue.Docs().size(), size_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(errors().size(), 1, TestWaitMs);
    QVERIFY2(errors()[0].startsWith(QStringLiteral("Ярлыкарь 1.0|Не удалось сделать резервную "
                                                   "копию каталога в папке ") +
                                    root),
             qPrintable(errors()[0]));
    QCOMPARE(BackupFolders(db), QStringList());

    f.SelectItems({QStringLiteral("Б")});
    QVERIFY(TriggerAction(f.W(), "actionDeleteShortcut"));
    QCOMPARE(f.Catalogue.Docs().size(), size_t(0));
    QTest::qWait(50);
    QCOMPARE(errors().size(), 1); // reported once
}

void TBackupTest::rotation() {
    TTestCatalogue cat(false);
    const QString db = cat.DbDir();
    const QString root = Backup::BackupRoot(db);
    QDir().mkpath(root + QStringLiteral("/mine"));
    QStringList made;
    // Each round adds one document before its backup, so the number of documents tells which
    // backup is which: made[0] holds 1, made[3] holds 4.
    for (int i = 0; i < Backup::Kept + 3; ++i) {
        cat.AddDoc(-1, QString::number(i), QStringLiteral("/tmp/x"));
        made << Backup::Make(db);
    }
    QStringList sorted = made;
    sorted.sort();
    QCOMPARE(sorted, made); // stamps sort as they were made
    const QList<Backup::TBackupInfo> kept = Backup::List(db);
    QCOMPARE(kept.size(), Backup::Kept);
    for (int i = 0; i < kept.size(); ++i) {
        // Three more than Kept were made, so the three oldest are gone and the list starts at
        // made[3], with its 4 documents.
        QCOMPARE(kept[i].Stamp, made[i + 3]);
        QCOMPARE(kept[i].Docs, i + 4);
    }
    QVERIFY(QFileInfo(root + QStringLiteral("/mine")).isDir()); // not a backup: left alone

    // A copy that fails leaves nothing behind and removes no older backup.
    QVERIFY(QFile::remove(cat.DbDir() + QStringLiteral("/Docs.db")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Backup::Make(db));
    QCOMPARE(Backup::List(db).size(), Backup::Kept);
    // The Kept backups plus "mine". A partly made folder of the failed copy would raise this count
    // even if Backup::List passed over it.
    QCOMPARE(BackupFolders(db).size(), Backup::Kept + 1);
}

void TBackupTest::restore() {
    TTestCatalogue cat(false);
    const QString db = cat.DbDir();
    const int group = cat.AddGroup(0, QStringLiteral("Папка"));
    cat.AddDoc(group, QStringLiteral("А"), QStringLiteral("/tmp/a"), QStringLiteral("н"));
    const int second = cat.AddDoc(-1, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    const QStringList saved = TableRows(db);
    const QString stamp = Backup::Make(db);

    // Three kinds of change follow the backup: a new group, a new document and a removed one. The
    // restore has to undo them all.
    cat.AddGroup(group, QStringLiteral("Новая"));
    const int newest = cat.AddDoc(group, QStringLiteral("В"), QStringLiteral("/tmp/c"));
    {
        // The inner block closes this connection before ferlax-db needs the file.
        SQLite::Database docs(cat.File("Docs.db"), SQLite::OPEN_READWRITE);
        docs.exec("DELETE FROM Docs WHERE ID = " + std::to_string(second));
    }
    const QStringList changed = TableRows(db);

    const TToolRun r = RunTool({QStringLiteral("restore"), cat.Path(), stamp});
    QVERIFY2(r.Code == 0, qPrintable(r.Err));
    QCOMPARE(TableRows(db), saved);
    QCOMPARE(Catalog::Check(db), QStringList());
    // The replaced tables are one more backup, the newest.
    const QList<Backup::TBackupInfo> list = Backup::List(db);
    QCOMPARE(list.size(), 2);
    // The list runs from oldest to newest: first the backup that was asked for, then the one the
    // restore made of the tables it replaced.
    QCOMPARE(list[0].Stamp, stamp);
    QCOMPARE(TableRows(list[1].Folder), changed);
    QVERIFY(r.Out.contains(list[1].Stamp));
    // IDs given out before the restore are not given out again.
    QVERIFY(cat.AddDoc(-1, QStringLiteral("Г"), QStringLiteral("/tmp/d")) > newest);

    // One name climbs out of the backup folder, the other matches no backup made here. Both must
    // end with code 1 and a single line of error text.
    for (const QString& bad : {QStringLiteral("../DB"), QStringLiteral("20990101T000000.000Z")}) {
        const TToolRun refused = RunTool({QStringLiteral("restore"), cat.Path(), bad});
        QCOMPARE(refused.Code, 1);
        QCOMPARE(refused.Err.count(QLatin1Char('\n')), 1);
    }
}

void TBackupTest::restoreOverDamagedTables() {
    TTestCatalogue cat(false);
    const QString db = cat.DbDir();
    cat.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    const QStringList saved = TableRows(db);
    const QString stamp = Backup::Make(db);
    QByteArray noise(8192, '\0');
    for (char& c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    QVERIFY(WriteBytes(db + QStringLiteral("/Docs.db"), noise));
    // Makes sure the noise really counts as damage; otherwise the restore below would prove
    // nothing.
    QVERIFY(!Catalog::Check(db).isEmpty());

    // Called in this process, not through ferlax-db, because the returned stamp is needed to find
    // the backup of the damaged file.
    const QString replaced = Backup::Restore(db, stamp);
    QCOMPARE(Catalog::Check(db), QStringList());
    QCOMPARE(TableRows(db), saved);
    // The damaged file is kept as it was, in a backup of its own.
    QCOMPARE(
        FileHash(Backup::BackupRoot(db) + QLatin1Char('/') + replaced + QStringLiteral("/Docs.db")),
        QCryptographicHash::hash(noise, QCryptographicHash::Sha256));
}

void TBackupTest::restoreRefusedWhileOpen() {
    TTestWindow f;
    f.Catalogue.AddDoc(-1, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    const QString db = f.Catalogue.DbDir();
    const QString stamp = Backup::Make(db);
    f.Catalogue.AddDoc(-1, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    const QStringList now = TableRows(db);
    f.Open();
    const qsizetype backups = Backup::List(db).size(); // with the one made as it opened

    const TToolRun r = RunTool({QStringLiteral("restore"), db, stamp});
    QCOMPARE(r.Code, 1);
    QVERIFY2(r.Err.contains(QStringLiteral("is open in a running program")), qPrintable(r.Err));
    QCOMPARE(r.Err.count(QLatin1Char('\n')), 1);
    QCOMPARE(TableRows(db), now);
    QCOMPARE(Backup::List(db).size(), backups);

    f.Window.reset(); // the program ends
    const TToolRun after = RunTool({QStringLiteral("restore"), db, stamp});
    QVERIFY2(after.Code == 0, qPrintable(after.Err));
    QCOMPARE(TableRows(db).size(), 1);
}

namespace {
// The bin's entries as text: number, kind, the row's ID, name, the rows it holds.
QStringList BinRows(const QString& dbDir) {
    QStringList out;
    for (const Bin::TEntry& e : Bin::List(dbDir))
        out << QStringLiteral("%1 %2 %3 %4 %5/%6")
                   .arg(e.Id)
                   .arg(e.Group ? 'g' : 'd')
                   .arg(e.RowId)
                   .arg(e.Name)
                   .arg(e.Groups)
                   .arg(e.Docs);
    return out;
}
} // namespace

// A backup holds the bin's file beside the tables when there is one, a restore brings the bin
// back with them (the replaced bin kept in the backup of the replaced tables), backups with a
// bin rotate like the others, and a bin the program would not open is refused like a table.
void TBackupTest::recycleBin() {
    TTestCatalogue cat(false);
    const QString db = cat.DbDir();
    const QString plain = Backup::Make(db); // before the catalogue has a bin
    QVERIFY(!QFileInfo::exists(Backup::BackupRoot(db) + u'/' + plain + QStringLiteral("/Bin.db")));
    const int group = cat.AddGroup(0, QStringLiteral("Папка"));
    const int first = cat.AddDoc(group, QStringLiteral("А"), QStringLiteral("/tmp/a"));
    const int second = cat.AddDoc(group, QStringLiteral("Б"), QStringLiteral("/tmp/b"));
    Bin::PutShortcuts(db, {first});
    const QStringList saved = TableRows(db), savedBin = BinRows(db);
    const QString stamp = Backup::Make(db);
    const QString folder = Backup::BackupRoot(db) + u'/' + stamp;
    QCOMPARE(Backup::Faults(folder), QStringList());
    QCOMPARE(BinRows(folder), savedBin);

    Bin::Restore(db, {Bin::List(db).value(0).Id});
    Bin::PutGroup(db, group);
    const QStringList changedBin = BinRows(db);
    const QString replaced = Backup::Restore(db, stamp);
    QCOMPARE(TableRows(db), saved);
    QCOMPARE(BinRows(db), savedBin);
    QCOMPARE(BinRows(Backup::BackupRoot(db) + u'/' + replaced), changedBin);
    // a backup made before there was a bin restores an empty one
    Backup::Restore(db, plain);
    QVERIFY(TableRows(db).isEmpty());
    QVERIFY(Bin::List(db).isEmpty());
    Backup::Restore(db, stamp);
    QCOMPARE(BinRows(db), savedBin);
    Q_UNUSED(second);

    // backups with a bin are the program's own: pruned like the others
    for (int i = 0; i < Backup::Kept + 2; ++i)
        Backup::Make(db);
    QCOMPARE(Backup::List(db).size(), Backup::Kept);
    QCOMPARE(BackupFolders(db).size(), Backup::Kept);

    TestRows::Exec(cat.File("Bin.db"), "CREATE TRIGGER t AFTER DELETE ON BinEntry BEGIN SELECT 1; "
                                       "END");
    try {
        Backup::Make(db);
        QFAIL("a bin with a trigger was backed up");
    } catch (const Backup::EBackupError& e) {
        QCOMPARE(e.Kind(), Backup::EBackupError::TKind::Refused);
        QCOMPARE(e.File(), db + QStringLiteral("/Bin.db"));
    }
    QCOMPARE(Backup::List(db).size(), Backup::Kept);
}

// Some tests open the real main window, so the application object must be one that supports
// widgets.
QTEST_MAIN(TBackupTest)
#include "tst_Backup.moc"
